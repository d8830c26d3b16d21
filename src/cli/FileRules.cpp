#include "FileRules.h"

namespace kelvane::cli {

const feed::FileRule NamedFile{platform::Opening::Named, feed::Reading::ToEnd, true};
const feed::FileRule WalkedFile{platform::Opening::Walked, feed::Reading::SizeAtOpening, false};

} // namespace kelvane::cli
