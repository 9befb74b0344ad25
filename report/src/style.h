// The report's stylesheet, for the screen and for print.
#ifndef QUORVEL_REPORT_STYLE_H
#define QUORVEL_REPORT_STYLE_H

#include <string_view>

namespace quorvel::report {

// Goes into the document's <style> element. Names no font file, image or
// other address: the fonts are the reader's own.
extern const std::string_view kStyle;

}  // namespace quorvel::report

#endif
