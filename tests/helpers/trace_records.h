#pragma once
// The trace read back: each line is "<frame>\t<kind>\t<fields>", the fields
// themselves tab-separated. One reading of it for every test.

#include <cstddef>
#include <cstdlib>
#include <string>
#include <vector>

namespace testing_support {

struct TraceRecord {
    long frame = -1;     // -1: the line holds no record
    std::string kind;    // "log", "audio", "scene", ...
    std::string fields;  // what follows the kind, "" when nothing does
    std::string text;    // the line without its frame: "kind\tfields"
};

inline TraceRecord parseTraceLine(const std::string& line) {
    TraceRecord record;
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos || tab == 0) return record;
    record.frame = std::atol(line.c_str());
    record.text = line.substr(tab + 1);
    const std::size_t tab2 = line.find('\t', tab + 1);
    record.kind = line.substr(tab + 1, tab2 == std::string::npos ? std::string::npos : tab2 - tab - 1);
    if (tab2 != std::string::npos) record.fields = line.substr(tab2 + 1);
    return record;
}

/// The records of one kind from line `from` on.
inline std::vector<TraceRecord> recordsOf(const std::vector<std::string>& trace, const std::string& kind,
                                          std::size_t from = 0) {
    std::vector<TraceRecord> out;
    for (std::size_t i = from; i < trace.size(); ++i)
        if (TraceRecord record = parseTraceLine(trace[i]); record.frame >= 0 && record.kind == kind)
            out.push_back(std::move(record));
    return out;
}

/// The fields of the records of one kind from line `from` on.
inline std::vector<std::string> fieldsOf(const std::vector<std::string>& trace, const std::string& kind,
                                         std::size_t from = 0) {
    std::vector<std::string> out;
    for (TraceRecord& record : recordsOf(trace, kind, from)) out.push_back(std::move(record.fields));
    return out;
}

/// Every record from line `from` on as "kind\tfields".
inline std::vector<std::string> recordTexts(const std::vector<std::string>& trace, std::size_t from = 0) {
    std::vector<std::string> out;
    for (std::size_t i = from; i < trace.size(); ++i)
        if (const TraceRecord record = parseTraceLine(trace[i]); record.frame >= 0) out.push_back(record.text);
    return out;
}

/// The frame of the first record of `kind` whose fields are `fields`, from line `from` on; -1 when none is.
inline long frameOf(const std::vector<std::string>& trace, const std::string& kind, const std::string& fields,
                    std::size_t from = 0) {
    for (const TraceRecord& record : recordsOf(trace, kind, from))
        if (record.fields == fields) return record.frame;
    return -1;
}

}  // namespace testing_support
