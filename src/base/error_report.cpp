#include "base/error_report.h"

#include "base/assembler_state.h"
#include "base/messages.h"
#include "text/field_columns.h"
#include "text/text_helpers.h"

namespace {

// Which field of the line an editor message points at.
enum class ColumnRule : uint8_t { label, operation, first, operand };

struct ColumnRow {
  const char* message;
  ColumnRule rule;
};

// The messages that point elsewhere than at the operand.
constexpr ColumnRow kColumnRows[] = {
    {msg::kDuplicateLabel, ColumnRule::label},      {msg::kLabelValueChanged, ColumnRule::label},
    {msg::kMisspeltInstruction, ColumnRule::label}, {msg::kUnknownOperator, ColumnRule::operation},
    {msg::kLineTooLong, ColumnRule::first},         {msg::kUnableToReadSource, ColumnRule::first},
    {msg::kIfWithoutEndif, ColumnRule::first},
};

// " (macro NAME line K)" for a line of a macro expansion.
Text macroPlace(const SourceLocation& where) {
  Text place(msg::kMacroInfix);
  place.append(where.macroName);
  place.append(msg::kMacroLineInfix);
  place.append(decimalText(where.macroLine).view());
  place.append(msg::kMacroInfixEnd);
  return place;
}

// The column that an editor message about the line being processed gives.
int32_t messageColumn(std::string_view message) {
  ColumnRule rule = ColumnRule::operand;
  for (const ColumnRow& row : kColumnRows)
    if (message == row.message) rule = row.rule;  // by the text: a literal's address may differ per file
  if (rule == ColumnRule::first) return 1;
  // A line of a macro expansion is shown at its call.
  const SourceLocation& where = state.pass.input.where();
  FieldColumns c = findFieldColumns(where.macroLine > 0 ? where.callLine : state.line.asRead);
  if (where.macroLine > 0 && where.callByFirstWord) c = FieldColumns{0, c.label, c.operation};
  int32_t column = 0;
  switch (rule) {
    case ColumnRule::label: column = c.label; break;
    case ColumnRule::operation: column = c.operation; break;
    default: column = c.operand != 0 ? c.operand : c.operation; break;
  }
  return column > 0 ? column : 1;
}

// Option E: FILE:LINE:COLUMN: KIND TEXT on standard error, with a line feed.
void writeEditorMessage(std::string_view kind, std::string_view message, std::string_view text) {
  OutputFile& out = state.run.editorMessages;
  if (!out.isOpen()) return;
  // A source that cannot be read has no line: its message is the run's.
  const SourceLocation& where = state.pass.input.where();
  bool ofLine = where.depth >= 0 && message != msg::kUnableToReadSource;
  out.writeText(ofLine ? where.path : std::string_view(state.run.sourceName));
  out.writeText(":");
  out.writeText(decimalText(ofLine ? where.line : 0).view());
  out.writeText(":");
  out.writeText(decimalText(messageColumn(message)).view());
  out.writeText(": ");
  out.writeText(kind);
  out.writeText(text);
  if (ofLine && where.macroLine > 0) out.writeText(macroPlace(where).view());
  out.writeText("\n");
}

void report(const char* prefix, std::string_view kind, std::string_view message, std::string_view appended,
            std::string_view tail) {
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
  put(prefix);
  const SourceLocation& where = state.pass.input.where();
  put(decimalText(where.line).view());
  if (where.depth > 0) {
    put(msg::kErrorFileInfix);
    put(where.name);
  }
  if (where.macroLine > 0) put(macroPlace(where).view());
  put(": ");
  put(text.view());
  std::string_view out(line, n);
  if (state.run.screen.isOpen() && !state.run.optEditorMessages) state.run.screen.writeLine(out);
  if (state.run.errorLog.isOpen()) state.run.errorLog.writeLine(out);
  if (state.run.optEditorMessages && (state.pass.number == 2 || message == msg::kUnableToReadSource))
    writeEditorMessage(kind, message, text.view());
}

}  // namespace

void reportError(std::string_view message, std::string_view appended, std::string_view tail) {
  report(msg::kErrorPrefix, msg::kEditorError, message, appended, tail);
  ++state.pass.errorCount;
}

void reportError(std::string_view message) { reportError(message, {}, {}); }

void reportWarning(std::string_view message, std::string_view appended, std::string_view tail) {
  if (state.pass.number != 2) return;
  report(msg::kWarningPrefix, msg::kEditorWarning, message, appended, tail);
  ++state.pass.warningCount;
}
