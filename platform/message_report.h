// The message report of this platform, in place of a modal message box.
#pragma once

namespace platform {

// The answer that message_report gives ("OK").
inline constexpr int kReportOk = 1;

// Writes "caption: text" on standard error and returns kReportOk. Never
// blocks waiting for anyone and never ends the process. When standard error
// is a terminal the text is written as it stands (one newline added at the
// end if missing); otherwise every report is one line: line breaks inside the
// text become spaces. Null pointers count as empty texts.
int message_report(const char* caption, const char* text);

}  // namespace platform
