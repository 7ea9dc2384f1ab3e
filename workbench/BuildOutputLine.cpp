/*
 * Sorts one line of build-tool output into a kind, pulls out the text after its marker and any
 * progress pair, and gives each kind its route. ClassifyBuildLine tries the markers in table
 * order. The first table marker present anywhere in the line wins, even when another marker sits
 * earlier in it. RouteOf and ProgressPercent are a lookup and an arithmetic step applied to each
 * classified line.
 */
#include "BuildOutputLine.h"

#include "common/TextNumbers.h"

namespace {

struct S_Marker {
    const char* text;
    E_BuildLineKind kind;
};
// Table order decides, not position in the line. In "x Error: y Warning: z", "Warning:" is tried
// first, so the text is "z".
constexpr S_Marker kMarkers[] = {
    {"Information:", E_BuildLineKind::Information},
    {"Warning:", E_BuildLineKind::Warning},
    {"Error:", E_BuildLineKind::Error},
    {"Debug:", E_BuildLineKind::Debug},
};

struct S_RouteRow {
    E_BuildLineKind kind;
    S_BuildLineRoute route;
};
// RouteOf scans this table; the Empty row is also its fallback.
constexpr S_RouteRow kRoutes[] = {
    {E_BuildLineKind::Empty, {false, false, 64, E_BuildCount::None, false}},
    {E_BuildLineKind::Progress, {false, true, 64, E_BuildCount::None, false}},
    {E_BuildLineKind::Information, {true, false, 64, E_BuildCount::None, true}},
    {E_BuildLineKind::Warning, {true, true, 48, E_BuildCount::Warning, true}},
    {E_BuildLineKind::Error, {true, true, 16, E_BuildCount::Error, true}},
    {E_BuildLineKind::Debug, {false, true, 64, E_BuildCount::None, true}},
    {E_BuildLineKind::Plain, {true, false, 64, E_BuildCount::None, true}},
};

// A count as the C library's strtoul reads one (a minus counts back from 2^32).
uint32_t LeadingNumber(QStringView text) {
    constexpr int64_t kMost = UINT32_MAX;
    // The static_cast wraps a negative result modulo 2^32.
    return static_cast<uint32_t>(LeadingInteger(text.toUtf8().toStdString(), -kMost, kMost));
}

}  // namespace

S_BuildLine ClassifyBuildLine(const QString& line) {
    S_BuildLine result;
    for (const S_Marker& marker : kMarkers) {
        const QLatin1String text(marker.text);
        const qsizetype at = line.indexOf(text);
        if (at < 0) continue;
        result.text = line.mid(at + text.size()).trimmed();
        // A marker with nothing after it yields Empty; later markers are not tried.
        if (result.text.isEmpty()) return S_BuildLine{};
        result.kind = marker.kind;
        if (marker.kind == E_BuildLineKind::Information) {
            const qsizetype open = result.text.indexOf(QLatin1Char('('));
            const qsizetype slash = result.text.indexOf(QLatin1Char('/'));
            const qsizetype close = result.text.indexOf(QLatin1Char(')'));
            // Uses the first "(", "/" and ")"; open < slash already implies slash >= 0. For
            // "(3/10) a.wav", open is 0, slash 2 and close 5, giving 3 and 10. "a/b (3/10)" fails
            // because its first slash comes before "(".
            if (open >= 0 && open < slash && slash < close) {
                result.kind = E_BuildLineKind::Progress;
                result.done = LeadingNumber(QStringView(result.text).mid(open + 1, slash - open - 1));
                result.total = LeadingNumber(QStringView(result.text).mid(slash + 1, close - slash - 1));
            }
        }
        return result;
    }
    result.text = line.trimmed();
    result.kind = result.text.isEmpty() ? E_BuildLineKind::Empty : E_BuildLineKind::Plain;
    return result;
}

S_BuildLineRoute RouteOf(E_BuildLineKind kind) {
    for (const S_RouteRow& row : kRoutes)
        if (row.kind == kind) return row.route;
    // A kind missing from the table falls back to the Empty route, which goes nowhere.
    return kRoutes[0].route;
}

int ProgressPercent(uint32_t done, uint32_t total) {
    if (total == 0) return -1;
    // 64-bit math avoids overflow when done is near 2^32. 3 of 10 gives 30; done greater than
    // total is capped at 100.
    const uint64_t percent = uint64_t(done) * 100 / total;
    return percent > 100 ? 100 : static_cast<int>(percent);
}
