#include "labels.h"

#include <array>
#include <cstddef>

namespace quorvel::report {

RegionLabel region_label(audit::Region region) {
    static constexpr std::array<RegionLabel, audit::kRegionCount> kLabels{{
        {"title", "标题"},
        {"description", "描述"},
        {"keywords", "关键词标签"},
        {"h1", "一级标题"},
        {"h2", "二级标题"},
        {"h3", "三级标题"},
        {"h4", "四级标题"},
        {"h5", "五级标题"},
        {"h6", "六级标题"},
        {"alt", "图片替代文字"},
        {"links", "链接文字"},
        {"body", "正文"},
    }};
    return kLabels[static_cast<std::size_t>(region)];
}

VerdictLabel verdict_label(audit::Verdict verdict) {
    switch (verdict) {
        case audit::Verdict::Below: return {"below", "偏低", "\u25BC"};
        case audit::Verdict::Within: return {"within", "适中", "\u25CF"};
        case audit::Verdict::Above: return {"above", "偏高", "\u25B2"};
    }
    return {"within", "适中", "\u25CF"};
}

}  // namespace quorvel::report
