#pragma once

// The string resource that names the language of kelvane-sum's texts, "en"
// or "it", one in each language block of kelvane-sum.rc.
#define IDS_TEXT_LANGUAGE 1
