/*
 * Maps the audit's regions and verdicts to the words the report prints, pairing each enum's own
 * name with a fixed Chinese word and, for a verdict, a symbol.
 */
#include "labels.h"

#include <array>
#include <cstddef>

namespace quorvel::report {

RegionLabel region_label(audit::Region region) {
    // Indexed by the region's numeric value, so its order must follow the Region enum's order,
    // with exactly kRegionCount entries.
    static constexpr std::array<std::string_view, audit::kRegionCount> kChinese{{
        "标题", "描述", "关键词标签", "一级标题", "二级标题", "三级标题", "四级标题", "五级标题", "六级标题",
        "图片替代文字", "链接文字", "正文",
    }};
    return {audit::region_name(region), kChinese[static_cast<std::size_t>(region)]};
}

VerdictLabel verdict_label(audit::Verdict verdict) {
    const std::string_view name = audit::verdict_name(verdict);
    switch (verdict) {
        case audit::Verdict::Below: return {name, "偏低", "\u25BC"};
        case audit::Verdict::Within: return {name, "适中", "\u25CF"};
        case audit::Verdict::Above: return {name, "偏高", "\u25B2"};
    }
    return {name, "适中", "\u25CF"};
}

}  // namespace quorvel::report
