#include "base/error_report.h"

#include "base/assembler_state.h"
#include "base/messages.h"
#include "text/text_helpers.h"

void reportError(std::string_view message, std::string_view appended, std::string_view tail) {
  // The message with its appended texts is one text of at most 255 characters.
  Text text(message);
  text.append(appended);
  text.append(tail);
  char line[Text::kCapacity + 40];
  size_t n = 0;
  auto put = [&](std::string_view s) {
    for (char c : s)
      if (n < sizeof(line)) line[n++] = c;
  };
  put(msg::kErrorPrefix);
  const SourceLocation& where = state.pass.input.where();
  put(decimalText(where.line).view());
  if (where.depth > 0) {
    put(msg::kErrorFileInfix);
    put(where.name);
  }
  put(": ");
  put(text.view());
  std::string_view out(line, n);
  if (state.run.screen.isOpen()) state.run.screen.writeLine(out);
  if (state.run.errorLog.isOpen()) state.run.errorLog.writeLine(out);
  ++state.pass.errorCount;
}

void reportError(std::string_view message) { reportError(message, {}, {}); }
