// Every text that the assembler prints about a source, in one place.
// Messages that end in a space are followed by the offending text.
#pragma once

namespace msg {
// Run driver
inline constexpr const char* kVersionLine = "QUORBEL Version 1.05";
inline constexpr const char* kCreditLine = "Cross assembler for the 65C816 (SNES, LoROM)";
inline constexpr const char* kReleaseLine = "Release of 22 December 2026";
inline constexpr const char* kUsage = "Usage: QUORBEL -<options> <source code>";
inline constexpr const char* kOptionsHeading = "Options:";
inline constexpr const char* kOptionS = "S.. Show listings to screen";
inline constexpr const char* kOptionL = "L.. Save LST file";
inline constexpr const char* kOptionDollar = "$.. Save LAB file";
inline constexpr const char* kOptionHash = "#.. Show line numbers";
inline constexpr const char* kOptionD = "D.. Save SYM file for debuggers";
inline constexpr const char* kOptionC = "C.. Set ROM checksum";
inline constexpr const char* kOptionE = "E.. Errors as FILE:LINE:COLUMN";
inline constexpr const char* kOptionW = "W.. Warnings count as errors";
inline constexpr const char* kOptionK = "K.. Keep OBJ and SMC on errors";
inline constexpr const char* kLongOutput = "--output=FILE        Name of the ROM image (.sfc: no copier header)";
inline constexpr const char* kLongIncludeDir = "--include-dir=DIR    Folder searched for INCLUDE and BIN";
inline constexpr const char* kLongDefine = "--define=NAME[=VALUE] Define NAME before pass 0";
inline constexpr const char* kLongDeps = "--deps=FILE          Save make prerequisites";
inline constexpr const char* kLongHelpVersion = "--help --version";
inline constexpr const char* kDefaultExtension = "If no extension is given a default of .ASM will be used.";
inline constexpr const char* kErrorPrefix = "ERROR in line ";
// Between the line number and the name of an included file.
inline constexpr const char* kErrorFileInfix = " of ";
inline constexpr const char* kWarningPrefix = "WARNING in line ";
// After the line number (and file name) of a line of a macro expansion:
// the macro's name and the line of its body, in parentheses.
inline constexpr const char* kMacroInfix = " (macro ";
inline constexpr const char* kMacroLineInfix = " line ";
inline constexpr const char* kMacroInfixEnd = ")";
// The end of pass 2's summary when it reported warnings, after the count.
inline constexpr const char* kWarningsSummary = " Warnings";
// Option E: the kind of a message, between its place and its text.
inline constexpr const char* kEditorError = "error: ";
inline constexpr const char* kEditorWarning = "warning: ";

// Command line (the argument as written follows)
inline constexpr const char* kUnknownOption = "Unknown option ";
inline constexpr const char* kOnlyOneSource = "Only one source file, not ";

// Source errors
inline constexpr const char* kUnableToReadSource = "Unable to read source file";
inline constexpr const char* kLineTooLong = "Line too long, cut at 255 characters";
inline constexpr const char* kUndefinedLabel = "Undefined label in ";
inline constexpr const char* kDivisionByZero = "Division by zero";
inline constexpr const char* kDuplicateLabel = "Duplicate label ";
inline constexpr const char* kLabelValueChanged = "Label value changed between passes ";
inline constexpr const char* kUnknownOperator = "Unknown operator";
inline constexpr const char* kNoOperand = "No operand";
inline constexpr const char* kIllegalAddressingMode = "Illegal addressing mode";
inline constexpr const char* kIgnoringOperand = "Ignoring unexpected operand ";
inline constexpr const char* kBranchOutOfRange = "Branch out of range";
inline constexpr const char* kOperandOutOfRange = "Operand out of range ";
inline constexpr const char* kRequiresByte = ", requires $00-$FF";
inline constexpr const char* kRequiresWord = ", requires $0000-$FFFF";
inline constexpr const char* kRequiresLong = ", requires $000000-$FFFFFF";
inline constexpr const char* kDirectNotValid = "Direct addressing not valid for ";
inline constexpr const char* kAbsoluteNotValid = "Absolute addressing not valid for ";
inline constexpr const char* kLongNotValid = "Absolute long addressing not valid for ";
inline constexpr const char* kIndirectNotValid = "Direct indirect addressing not valid for ";
inline constexpr const char* kIndirectLongNotValid = "Direct indirect long addressing not valid for ";
inline constexpr const char* kDataTooLarge = "Data size too large, truncating";
inline constexpr const char* kBufferBytes = "Data buffer area cannot exceed 32768 bytes";
inline constexpr const char* kBufferWords = "Data buffer area cannot exceed 32768 words";
inline constexpr const char* kIllegalPad = "Illegal PAD operand ";
inline constexpr const char* kPaddingToNextBank = ", padding to next bank.";
inline constexpr const char* kErrorReadingBinary = "Error reading binary file ";
inline constexpr const char* kErrorReadingInclude = "Error reading include file ";
inline constexpr const char* kIncludeTooDeep = "Include nested too deeply";
inline constexpr const char* kIncludeAlreadyRead = "Include file already being read ";
inline constexpr const char* kConditionUsesLaterLabel = "Condition uses a label defined later";
inline constexpr const char* kHeaderUnderUndecided = "Header directive under a condition that pass 0 cannot decide";
inline constexpr const char* kConditionsTooDeep = "Conditionals nested too deeply";
inline constexpr const char* kElseWithoutIf = "ELSE without IF";
inline constexpr const char* kEndifWithoutIf = "ENDIF without IF";
inline constexpr const char* kSecondElse = "Second ELSE for one IF";
inline constexpr const char* kIfWithoutEndif = "IF without ENDIF";
inline constexpr const char* kMacroWithoutName = "Macro without a name";
inline constexpr const char* kMacroInsideMacro = "Macro defined inside a macro";
inline constexpr const char* kHeaderInsideMacro = "Header directive inside a macro";
inline constexpr const char* kDuplicateMacro = "Duplicate macro ";
inline constexpr const char* kReservedMacroName = "Macro name is a reserved word ";
inline constexpr const char* kTooManyMacroArguments = "Too many macro arguments";
inline constexpr const char* kMacroTooDeep = "Macro nested too deeply";
inline constexpr const char* kTooManyExpansionLines = "Too many lines from macro expansions";

// Files the run must not write (the reason of a failed create)
inline constexpr const char* kIsTheSourceFile = "it is the source file";
inline constexpr const char* kNotRegularFile = "it is not a regular file";
// The reason of a failed read of a source that changed
inline constexpr const char* kFileChanged = "it changed during the assembly";
// The reason why the screen cannot be written to a file of the run
inline constexpr const char* kScreenIsRunFile = "it is a file of the run";
// Warnings (pass 2): the source assembles, but likely not as meant
inline constexpr const char* kImmediate8ButA16 = "Immediate is 8 bits, but A is 16 bits";
inline constexpr const char* kImmediate8ButXY16 = "Immediate is 8 bits, but X and Y are 16 bits";
inline constexpr const char* kImmediate16ButA8 = "Immediate is 16 bits, but A is 8 bits";
inline constexpr const char* kImmediate16ButXY8 = "Immediate is 16 bits, but X and Y are 8 bits";
inline constexpr const char* kJsrAsJsl = "JSR assembled as JSL: target in another bank";
inline constexpr const char* kJmpAsJml = "JMP assembled as JML: target in another bank";
inline constexpr const char* kDigitNotValid = "Digit not valid in number ";
inline constexpr const char* kNotUnderstood = "Expression not understood ";
inline constexpr const char* kProductBeforeQuotient = "Multiplication is done before division: A/B*C means A/(B*C)";
inline constexpr const char* kMisspeltInstruction = "Label looks like a misspelt instruction ";
inline constexpr const char* kSizeChanged = "Statement size changed between passes, from ";
inline constexpr const char* kSizeChangedTo = " to ";
inline constexpr const char* kSizeChangedBytes = " bytes";
}  // namespace msg
