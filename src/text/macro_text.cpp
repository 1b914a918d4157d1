/*
 * Scans a macro call's operand once into a list of arguments, and builds a body line with
 * arguments put in place. The two functions share no state; the argument at index i stands for the
 * parameter at index i. Inserted arguments are not scanned again, so a backslash inside one comes
 * out as it is.
 */
#include "text/macro_text.h"

#include "text/text_helpers.h"

void splitMacroArguments(std::string_view operand, std::vector<std::string>& args) {
  size_t count = 0;
  // Strings left in args from an earlier call are overwritten first, so the resize at the end has
  // to drop any surplus.
  auto take = [&](std::string_view piece) {
    if (count == args.size()) args.emplace_back();
    args[count++].assign(trimmedView(piece));
  };
  operand = trimmedRightView(operand);
  if (!operand.empty()) {
    bool quoted = false;
    int nesting = 0;
    size_t start = 0;
    for (size_t i = 0; i < operand.size(); ++i) {
      char c = operand[i];
      if (c == '\'' || c == '"') {
        quoted = !quoted;
      } else if (quoted) {
        continue;
      } else if (c == '(' || c == '[') {
        ++nesting;
      } else if ((c == ')' || c == ']') && nesting > 0) {
        --nesting;
      } else if (c == ',' && nesting == 0) {
        take(operand.substr(start, i - start));
        start = i + 1;
      }
    }
    // The piece after the last comma counts even when empty: "A,(B,C)," gives A, (B,C) and an
    // empty third argument.
    take(operand.substr(start));
  }
  args.resize(count);
}

namespace {

// The parameter whose name, in any case, is the longest that begins text;
// -1 for none.
int longestParameterAt(std::string_view text, const std::vector<std::string>& params) {
  int found = -1;
  size_t longest = 0;
  for (size_t k = 0; k < params.size(); ++k) {
    const std::string& p = params[k];
    // The size test keeps text[i] in range, and of two equal names the first wins.
    if (p.empty() || p.size() > text.size() || p.size() <= longest) continue;
    bool same = true;
    for (size_t i = 0; i < p.size() && same; ++i) same = upperChar(text[i]) == p[i];
    if (same) {
      found = static_cast<int>(k);
      longest = p.size();
    }
  }
  return found;
}

}  // namespace

void substituteMacroLine(std::string_view body, const std::vector<std::string>& params,
                         const std::vector<std::string>& args, int32_t expansion, std::string& out) {
  out.clear();
  auto argument = [&args](size_t i) { return i < args.size() ? std::string_view(args[i]) : std::string_view(); };
  for (size_t i = 0; i < body.size();) {
    size_t slash = body.find('\\', i);
    if (slash == std::string_view::npos) slash = body.size();
    out.append(body.substr(i, slash - i));
    if (slash + 1 >= body.size()) {
      out.append(body.substr(slash));  // a backslash that ends the line stays
      break;
    }
    char next = body[slash + 1];
    i = slash + 2;
    if (next == '\\') {
      out.push_back('\\');
    } else if (next == '@') {
      out.append(decimalText(expansion).view());
    } else if (next >= '1' && next <= '9') {
      // One digit only: "\12" is the first argument followed by "2".
      out.append(argument(static_cast<size_t>(next - '1')));
    } else if (int k = longestParameterAt(body.substr(slash + 1), params); k >= 0) {
      out.append(argument(static_cast<size_t>(k)));
      // With parameters A and AB, "\abc" at position 0 takes AB and goes on at 0 + 1 + 2 = 3, the
      // "c".
      i = slash + 1 + params[static_cast<size_t>(k)].size();
    } else {
      out.push_back('\\');
      // The character after the backslash is left for the next round, which copies it as plain
      // text.
      i = slash + 1;
    }
  }
}
