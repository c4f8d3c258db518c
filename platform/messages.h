#pragma once
// The Chinese of the engine's own messages. The stream reader and writer, the file streams and
// the graphic classes throw the platform's English texts, which code and tests match; what a
// person reads is put in Chinese here, through one table that all three programs share.
#include <QString>

namespace platform {

// The Chinese form of one engine message ("Stream read error" -> "读取数据出错，数据不完整"),
// nested messages included; a text that is no engine message comes back as it is. Class and
// property names quoted from a file follow on a detail line; names and values lose their
// control characters either way.
QString EngineMessageText(const QString& message);

// A whole message as shown to the user: every line that is an engine message, or ends in the
// system's text for a failed file operation, in Chinese; control characters other than line
// breaks ("\n", "\r") shown as "?".
QString ChineseMessage(const QString& text);

}  // namespace platform
