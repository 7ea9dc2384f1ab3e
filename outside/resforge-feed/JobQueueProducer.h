// The producer's side of the converter's job queue: it creates the token's shared-memory block
// (1,048,576 bytes) and lock file, both with mode 0600, puts the job document into the block,
// reads what is left of it, and removes both again.
//
//   C_JobQueueProducer queue(MakeProducerToken());
//   if (!queue.Create(&error) || !queue.Write(documentText, &error)) ...
//   ... start converters with "--shm_tok=" + queue.Token() ...
//   queue.Read(rest, &error);
//   queue.Remove();   // also done by the destructor
#pragma once

#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

class C_JobFeed;
class C_NamedLock;
class C_SharedTextEditor;

// A token unique to this process: "resforgeRVB<pid>/ResFileList/Proc<pid>".
std::string MakeProducerToken(pid_t pid = 0);

// The lock files in this user's lock folder (RuntimeFolder) of the queues of MakeProducerToken's
// tokens whose producer is gone (killed before it could remove them), and their shared-memory
// blocks: removes them and answers their paths.
std::vector<std::string> RemoveQueuesOfGoneProducers();

class C_JobQueueProducer {
public:
    explicit C_JobQueueProducer(std::string token);
    ~C_JobQueueProducer();
    C_JobQueueProducer(const C_JobQueueProducer&) = delete;
    C_JobQueueProducer& operator=(const C_JobQueueProducer&) = delete;

    const std::string& Token() const { return m_token; }

    // Creates the block and the lock file and notes this process as their producer in the lock
    // file; fails when either exists already, saying whether its producer is still running.
    bool Create(std::string* error);
    // Takes the queue's lock and keeps it until Release: converters started meanwhile wait at
    // their first look into the queue, so they can start while the document is still being made.
    bool Hold(std::string* error);
    void Release();
    // Writes the document under the lock (the held one, when held); it must fit into the block
    // with its terminating zero and must not hold a zero byte itself.
    bool Write(const std::string& document, std::string* error);
    // Puts more of the feed's entries in behind those left in the block, when the converters have
    // taken enough of them (C_JobFeed::Refill), under the lock (the held one, when held). False
    // with a reason when the block cannot be read or written, or its text cannot be refilled.
    bool Refill(C_JobFeed& feed, std::string* error);
    // True when the block holds a job document whose queue is empty (the converters took every
    // entry put in).
    bool RanDry();
    // True when the block holds a job document with entries no converter took: a refill can land
    // after the last converter looked into the queue, found it empty and ended.
    bool HoldsEntries();
    // Reads the document under the lock.
    bool Read(std::string& document, std::string* error);
    // Removes what Create made.
    void Remove();

    // From now on SIGINT, SIGTERM and SIGHUP (and SIGPIPE, when the reader of the producer's
    // output went away) remove the block and the lock file, pass the signal (SIGTERM for SIGPIPE)
    // on to the given converters, say so on standard error and end the producer by that signal,
    // so an interrupted batch never leaves its token unusable. A handler the program had set for
    // the signal before the first call has the last word (it ends the producer instead). Call
    // after Create, and again with the converters once they run; every producer of a queue does.
    void RemoveOnSignals(const std::vector<pid_t>& converters);

private:
    std::string m_token;
    bool m_blockCreated = false;
    bool m_lockCreated = false;
    std::unique_ptr<C_NamedLock> m_held;
    std::unique_ptr<C_NamedLock> m_refillLock;
    std::unique_ptr<C_SharedTextEditor> m_refillView;  // the block, mapped for the refills' looks
};
