// Folding the variant forms a user asks to match: full-width and half-width
// forms (ＳＥＯ and SEO), Traditional and Simplified Chinese (關鍵字 and 关键字).
// Each character folds to one character of the same UTF-16 length, so a
// folded text has the lengths and positions of the original.
#ifndef QUORVEL_AUDIT_VARIANTS_H
#define QUORVEL_AUDIT_VARIANTS_H

#include <string>
#include <string_view>

#include "loader.h"

namespace quorvel::audit {

class VariantFold {
public:
    // `chinese`: the Traditional characters and their Simplified forms, or
    // nullptr to leave Chinese as it is.
    VariantFold(bool width, const CharMap* chinese) : width_(width), chinese_(chinese) {}

    // Whether any folding is asked for.
    bool any() const { return width_ || chinese_ != nullptr; }

    // One character.
    char32_t fold(char32_t c) const;

    // Valid UTF-8 text with each character folded, appended to `out`.
    void append(std::string_view valid, std::string& out) const;
    std::string apply(std::string_view valid) const;

private:
    bool width_;
    const CharMap* chinese_;
};

}  // namespace quorvel::audit

#endif
