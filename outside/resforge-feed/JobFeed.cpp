/*
 * Feeds a job document's "ResInfo" queue into the fixed-size block a few entries at a time.
 * FindQueueEnd scans a compact JSON text by hand to find where the top-level queue array closes
 * and whether it holds anything. C_JobFeed splits the document once into a head, the serialized
 * entries and a tail, and uses the same scan on its own text to find the cut point. FirstPiece
 * builds the block's first text, and Refill later splices more entries before the closing "]" of
 * whatever text the block holds then. m_fed advances across both, so each entry is taken once and
 * in order.
 */
#include "JobFeed.h"

#include "common/JsonText.h"
#include "platform/ShmQueue.h"

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

// Tracks nesting depth and whether the next root-level string is a key; strings are skipped whole
// so brackets inside them do not count. Example: in {"a":1,"ResInfo":[{"x":2}]} the "]" drops
// depth from 2 to 1 and closes the queue. The final "}" ends the scan, with close at that "]" and
// empty false.
std::optional<S_QueueEnd> FindQueueEnd(std::string_view text) {
    const size_t n = text.size();
    size_t i = 0;
    const auto skipSpace = [&] {
        while (i < n && IsSpace(text[i])) ++i;
    };
    // Past the string that starts at i; false when it does not end.
    const auto skipString = [&](bool& escaped) {
        escaped = false;
        for (++i; i < n; ++i) {
            if (text[i] == '\\') {
                escaped = true;
                ++i;
            } else if (text[i] == '"') {
                ++i;
                return true;
            }
        }
        return false;
    };
    skipSpace();
    if (i >= n || text[i] != '{') return std::nullopt;
    ++i;
    int depth = 1;
    bool keyNext = true;
    size_t open = std::string_view::npos;  // the queue's "[" while the scan is inside it
    std::optional<S_QueueEnd> found;
    while (i < n) {
        const char c = text[i];
        if (c == '"') {
            const size_t start = i;
            bool escaped = false;
            if (!skipString(escaped)) return std::nullopt;
            // Value strings and strings below the root's level are skipped without further checks.
            if (depth != 1 || !keyNext) continue;
            // A key with an escape cannot be compared as raw text, so the scan gives up.
            if (escaped) return std::nullopt;
            const std::string_view key = text.substr(start + 1, i - start - 2);
            skipSpace();
            if (i >= n || text[i] != ':') return std::nullopt;
            ++i;
            skipSpace();
            keyNext = false;
            if (key != "ResInfo") continue;
            // A second "ResInfo" key, or one whose value is no array, makes the text unreadable
            // for the scan.
            if (found || i >= n || text[i] != '[') return std::nullopt;
            open = i++;
            // The "[" is consumed here, so depth is set directly instead of going through the
            // generic bracket step.
            depth = 2;
            continue;
        }
        // Outside strings a '/' can only start a comment, which the scan does not follow.
        if (c == '/') return std::nullopt;
        if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            if (--depth == 1 && open != std::string_view::npos) {
                S_QueueEnd end;
                end.close = i;
                // The queue counts as empty only if every byte between its brackets is whitespace.
                for (size_t k = open + 1; k < i && end.empty; ++k) end.empty = IsSpace(text[k]);
                found = end;
                open = std::string_view::npos;
            }
            if (depth == 0) {
                ++i;
                skipSpace();
                // Anything but whitespace after the root's closing brace rejects the text.
                return i == n ? found : std::nullopt;
            }
        } else if (c == ',' && depth == 1) {
            keyNext = true;
        }
        ++i;
    }
    // The text ended before the root object closed.
    return std::nullopt;
}

// Entries are serialized one by one, and the document is rewritten with an empty queue and cut at
// its "]", so head plus entries plus tail is a whole document. If the scan fails on that text, the
// head is the whole text and the tail is empty.
C_JobFeed::C_JobFeed(const Json::Value& document, size_t piece) : m_piece(piece) {
    // A document that is no object is treated as an empty object, giving no entries.
    Json::Value root = document.isObject() ? document : Json::Value(Json::objectValue);
    Json::Value queue;
    root.removeMember("ResInfo", &queue);
    if (queue.isArray()) {
        m_entries.reserve(queue.size());
        for (const Json::Value& entry : queue) m_entries.push_back(WriteJsonText(entry, false));
    }
    root["ResInfo"] = Json::Value(Json::arrayValue);
    const std::string empty = WriteJsonText(root, false);
    const std::optional<S_QueueEnd> end = FindQueueEnd(empty);
    const size_t close = end ? end->close : empty.size();
    m_head = empty.substr(0, close);
    m_tail = empty.substr(close);
}

// Example: used 100, limit 1000, piece 300, entries of 150 bytes. The first is taken (grown 250,
// 251 within 1000), and the second would make 401, over 300, so one entry returns. The first entry
// ignores the piece, so an oversized entry still moves whenever the block can hold it.
std::string C_JobFeed::TakeEntries(size_t used, size_t limit) {
    std::string taken;
    while (m_fed < m_entries.size()) {
        const std::string& entry = m_entries[m_fed];
        const size_t grown = used + taken.size() + (taken.empty() ? 0 : 1) + entry.size();
        // The zero byte after the text counts against the limit; past the first entry, the piece.
        if (grown + 1 > limit || (!taken.empty() && grown > m_piece)) break;
        if (!taken.empty()) taken += ',';
        taken += entry;
        ++m_fed;
    }
    return taken;
}

std::string C_JobFeed::FirstPiece() {
    // Head and tail count as text already used, so the piece bound covers the whole first text.
    const std::string entries = TakeEntries(m_head.size() + m_tail.size(), kJobQueueBlockSize);
    return m_head + entries + m_tail;
}

bool C_JobFeed::Refill(std::string_view now, size_t limit, std::optional<std::string>* refilled, std::string* error) {
    refilled->reset();
    // Nothing is added while the block's text is at least half a piece long. With the default 256
    // KiB piece, refills wait until the text is below 128 KiB.
    if (Pending() == 0 || now.size() >= m_piece / 2) return true;
    std::optional<S_QueueEnd> end = FindQueueEnd(now);
    std::string rewritten;
    if (!end) {
        // Not a text of the usual form: read it, and go on with it in the compact form.
        Json::Value root;
        std::string why;
        if (ParseJsonText(now, &root, &why) != E_JsonParse::Parsed || !root.isObject()) {
            if (error) *error = "the queue's block holds no job document" + (why.empty() ? std::string() : ": " + why);
            return false;
        }
        Json::Value& queue = root["ResInfo"];
        if (!queue.isArray()) {
            if (!queue.isNull()) {
                if (error) *error = "the job document in the queue's block has a \"ResInfo\" that is no array";
                return false;
            }
            // A missing queue is added as an empty array so entries can still go in.
            queue = Json::Value(Json::arrayValue);
        }
        rewritten = WriteJsonText(root, false);
        now = rewritten;
        end = FindQueueEnd(now);
        if (!end) {
            if (error) *error = "the queue in the queue's block cannot be found";
            return false;
        }
    }
    // One extra byte is reserved for the comma that joins new entries to ones still in the block.
    const std::string entries = TakeEntries(now.size() + (end->empty ? 0 : 1), limit);
    // Entries are pending here, yet not even one fits beside the current text, so this is reported
    // instead of waiting.
    if (entries.empty()) {
        if (error) *error = "the next queue entry does not fit into the queue's block";
        return false;
    }
    std::string text;
    text.reserve(now.size() + 1 + entries.size());
    // New entries go right before the queue's closing bracket, behind the entries the converters
    // have not taken yet.
    text.append(now.substr(0, end->close));
    if (!end->empty) text += ',';
    text += entries;
    text.append(now.substr(end->close));
    *refilled = std::move(text);
    return true;
}
