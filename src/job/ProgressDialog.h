#pragma once

#include <windows.h>

#include <cstdint>
#include <map>

namespace kelvane {

class HashThread;

// The progress bar's position for processed of total bytes, as the dialog
// shows it and as the worker predicts it to know when the bar moves:
// processed × 100 ÷ total in double precision, truncated; 0 for an empty
// total; at most 100, the end of the bar's range, which also keeps counts
// of files that grew after listing within the range of an int.
int progressPosition(std::uint64_t processed, std::uint64_t total);

// The open progress dialog's window and the job it shows. User-interface
// thread only; an entry lives from the dialog's initialisation to the
// worker's end, and the table owns no job.
std::map<HWND, HashThread*>& progressWindows();

// Abandons the job whose progress dialog is open, if any (HashThread::abandon);
// false when its worker still runs after timeoutMilliseconds.
bool endRunningJob(DWORD timeoutMilliseconds = INFINITE);

// The procedure of the progress dialog (template IDD_PROGRESS); its creation
// parameter is the HashThread. Answers 0 to every message.
INT_PTR CALLBACK progressDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

} // namespace kelvane
