// A job document of any length through the queue's fixed block: the block takes the document's
// settings with the first entries of its queue, as many as fill a piece of the block, and the
// producer puts the next entries in behind those left whenever the converters have taken enough
// of them, under the queue's lock, as the converters take theirs. Every entry goes in once, in
// the document's order, and the block never holds more than its size.
//
//   C_JobFeed feed(document);                    // the whole document, "ResInfo" and all
//   queue.Write(feed.FirstPiece(), &error);
//   ... while converters run:  queue.Refill(feed, &error);   // now and then
//   feed.Pending()                               // entries not in the block yet
//
// The texts are the converter's compact form (WriteJsonText), so the converters take their
// entries out of the block in place.
#pragma once

#include <json/json.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// How much of the block a piece fills: refills start once the text is below half of it.
constexpr size_t kJobFeedPiece = 256u << 10;

class C_JobFeed {
public:
    // `document`: the job document; its "ResInfo" array (absent or not an array: no entries) is
    // fed in pieces of at most `piece` bytes of text.
    explicit C_JobFeed(const Json::Value& document, size_t piece = kJobFeedPiece);

    // The document with the first entries (at least one when there are any).
    std::string FirstPiece();
    // Entries not yet in the block.
    size_t Pending() const { return m_entries.size() - m_fed; }
    size_t Total() const { return m_entries.size(); }

    // The block's text with more entries put in behind the queue's last, when the text is below
    // half a piece and entries are pending; nullopt when nothing is to be added. A text whose queue
    // cannot be found is read as JSON; false with `error` when even that fails or the text with
    // one more entry would not fit into `limit` bytes (the zero byte included).
    bool Refill(std::string_view now, size_t limit, std::optional<std::string>* refilled, std::string* error);

private:
    // The entries from m_fed on that fit with `used` bytes of text, joined by commas.
    std::string TakeEntries(size_t used, size_t limit);

    std::string m_head;  // the document up to the queue's "[" (no entries)
    std::string m_tail;  // from the queue's "]" on
    std::vector<std::string> m_entries;
    size_t m_fed = 0;
    size_t m_piece;
};

// Where the root's "ResInfo" array closes in a document text: the offset of its "]" and whether
// it holds anything; nullopt when the text is no object with such an array at its top level, or
// holds what the scan does not follow (an escaped key, a comment).
struct S_QueueEnd {
    size_t close = 0;
    bool empty = true;
};
std::optional<S_QueueEnd> FindQueueEnd(std::string_view text);
