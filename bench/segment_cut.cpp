// The audit's segmenter as a filter, for scoring it on labelled sentences
// (segment_score.py): each line of standard input is written out as its
// words, separated by spaces; white space and punctuation are left out.
#include <iostream>
#include <string>

#include "loader.h"
#include "segment.h"

int main(int argc, char** argv) {
    quorvel::audit::DataFiles files;
    if (argc > 1) files.dictionary = argv[1];
    const auto lexicon =
        quorvel::audit::load_lexicon(files, quorvel::audit::load_chinese_variants(files.chinese_variants));
    quorvel::audit::Segmenter segmenter(*lexicon);
    std::string line;
    while (std::getline(std::cin, line)) {
        std::string out;
        for (const quorvel::audit::Token& t : segmenter.segment(line)) {
            if (t.kind != quorvel::audit::Kind::Word && t.kind != quorvel::audit::Kind::Number) continue;
            if (!out.empty()) out += ' ';
            out.append(line, t.begin, t.end - t.begin);
        }
        std::cout << out << '\n';
    }
}
