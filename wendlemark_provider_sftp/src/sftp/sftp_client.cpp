/*
 * Runs many SFTP requests at once over one SSH channel. After the version exchange in start(), a
 * single I/O thread does the channel reads and writes. Callers put packets into a queue under the
 * mutex, wake the thread through a pipe and wait on a condition variable until the slot with their
 * request id is filled. Slots whose caller has gone stay as orphans, so a late reply can still be
 * accounted for and a late handle closed. The first connection error is kept and ends the waiting
 * requests.
 */
#include "sftp/sftp_client.h"

#include <fcntl.h>
#include <libssh/libssh.h>
#include <libssh/server.h>  // ssh_send_keepalive, which clients may use too
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "sftp/sftp_errors.h"
#include "sftp/ssh_connection.h"
#include "util/errors.h"

namespace wendlemark {
namespace {

using namespace sftp_protocol;

// Limits one read, not one message: the framer joins messages that span several reads.
constexpr std::size_t kReadChunk = 64 * 1024;

// Reads a big-endian number, as SFTP sends them: 00 00 01 02 is 258. Going through unsigned bytes
// avoids sign extension for values from 0x80 up.
std::uint32_t be32(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return (std::uint32_t{u[0]} << 24) | (std::uint32_t{u[1]} << 16) | (std::uint32_t{u[2]} << 8) |
           std::uint32_t{u[3]};
}

std::string sshError(ssh_session session) {
    const char* text = ssh_get_error(session);
    return text && *text ? text : "unknown SSH error";
}

// 30000 ms reads "30 s", while 1500 ms stays "1500 ms" so that nothing is rounded away.
std::string seconds(std::chrono::milliseconds d) {
    if (d.count() % 1000 == 0)
        return std::to_string(d.count() / 1000) + " s";
    return std::to_string(d.count()) + " ms";
}

// Collects channel bytes and cuts them into SFTP messages.
class Framer {
public:
    void append(const char* data, std::size_t n) { buffer_.append(data, n); }

    // The next complete message (without its length), or false.
    bool next(std::string_view& out) {
        if (buffer_.size() - pos_ < 4)
            return compact();
        const std::uint32_t len = be32(buffer_.data() + pos_);
        // Checked before waiting for the body, so a bad length cannot make the buffer grow without
        // limit. A length of zero would leave no room for the type byte.
        if (len == 0 || len > kMaxReplyLength) {
            throw SocketError("Malformed SFTP reply (length " + std::to_string(len) + ")");
        }
        if (buffer_.size() - pos_ - 4 < len)
            return compact();
        // The view points into the buffer. It holds until the next append() or until next()
        // returns false, as both may move the bytes.
        out = std::string_view(buffer_).substr(pos_ + 4, len);
        pos_ += 4 + len;
        return true;
    }

private:
    // Consumed bytes are removed only once no complete message is left, so a burst of small
    // replies costs one move instead of one per message. The constant false lets next() return
    // this call directly.
    bool compact() {
        if (pos_ > 0) {
            buffer_.erase(0, pos_);
            pos_ = 0;
        }
        return false;
    }
    std::string buffer_;
    std::size_t pos_ = 0;
};

}  // namespace

// The endpoint and cipher are read through the member, as the parameter has been moved from by
// then. This relies on connection_ being declared before both.
SftpClient::SftpClient(std::unique_ptr<SshConnection> connection, Timing timing)
    : connection_(std::move(connection)),
      timing_(timing),
      endpoint_(connection_->endpoint()),
      cipher_(connection_->cipher()) {}

// The version exchange runs on the caller's thread, before the I/O thread exists, so the session
// is used by one thread at a time. If a step throws, the half-built client is destroyed without a
// thread to join.
std::unique_ptr<SftpClient> SftpClient::start(std::unique_ptr<SshConnection> connection,
                                              Timing timing, const ConnectAttempt& attempt) {
    std::unique_ptr<SftpClient> client(new SftpClient(std::move(connection), timing));
    SshConnection& conn = *client->connection_;
    ssh_session session = conn.session();
    ssh_channel channel = conn.channel();

    // SSH_FXP_INIT carries the version where other requests carry an id.
    std::string init(9, '\0');
    // Nine bytes in all: a four-byte length, the type and a four-byte version. The length does not
    // count itself, hence 5.
    init[3] = 5;
    init[4] = static_cast<char>(kInit);
    init[8] = static_cast<char>(kVersion);
    std::size_t written = 0;
    while (written < init.size()) {
        const int rc = ssh_channel_write(channel, init.data() + written,
                                         static_cast<std::uint32_t>(init.size() - written));
        if (rc == SSH_ERROR) {
            throw SocketError("Cannot start SFTP on " + client->endpoint_ + ": " +
                              sshError(session));
        }
        if (rc > 0)
            written += static_cast<std::size_t>(rc);
        if (written < init.size())
            conn.waitSocket(attempt.slice(), true);
    }

    Framer framer;
    std::string_view message;
    std::vector<char> buffer(kReadChunk);
    while (!framer.next(message)) {
        // With a timeout of 0 this sends what it can of the buffered request and returns at once.
        ssh_blocking_flush(session, 0);
        const int n = ssh_channel_read_nonblocking(channel, buffer.data(),
                                                   static_cast<std::uint32_t>(buffer.size()), 0);
        if (n > 0) {
            framer.append(buffer.data(), static_cast<std::size_t>(n));
            continue;
        }
        if (n == SSH_ERROR || n == SSH_EOF || ssh_channel_is_closed(channel)) {
            throw SocketError("The server " + client->endpoint_ +
                              " closed the SFTP channel: " + sshError(session));
        }
        // Waits only after a read found nothing, because bytes libssh already holds would cause no
        // further socket event.
        conn.waitSocket(attempt.slice(), false);
    }
    SftpReader reader(message);
    if (reader.u8() != kVersionReply) {
        throw SocketError("The server " + client->endpoint_ + " does not speak SFTP");
    }
    const std::uint32_t version = reader.u32();
    if (version < kVersion) {
        throw SocketError("The server " + client->endpoint_ + " speaks SFTP version " +
                          std::to_string(version) + "; version 3 is needed");
    }
    while (!reader.atEnd()) {
        const std::string_view name = reader.str();
        // The extension's data is not used, but it must be read to reach the next name.
        reader.str();
        if (name == kPosixRename)
            client->posixRename_ = true;
    }

    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        throw SocketError("Cannot create a pipe");
    // The read end must not block, since run() reads until the pipe is empty. The write end must
    // not block either, or a full pipe would hold up a caller in wake().
    for (int fd : pipeFds) {
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    client->wakeRead_ = pipeFds[0];
    client->wakeWrite_ = pipeFds[1];
    // Set before the thread starts, because run() updates it and wait() computes its deadline from
    // it.
    client->lastReceive_ = Clock::now();
    // The thread starts last, once the fields it uses are set. It holds a plain pointer, which
    // stays valid because the destructor joins the thread.
    client->io_ = std::thread([c = client.get()] { c->run(); });
    return client;
}

SftpClient::~SftpClient() {
    // The thread has to end before the pipe is closed, as it still waits on the read end.
    shutdown(std::chrono::milliseconds(0));
    if (wakeRead_ >= 0)
        ::close(wakeRead_);
    if (wakeWrite_ >= 0)
        ::close(wakeWrite_);
}

// A failed write needs no handling: when the pipe is full, a wake-up is already pending.
void SftpClient::wake() {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(wakeWrite_, &byte, 1);
}

// The caller must hold the mutex. Only the first error is kept, so waiting requests report the
// original cause and not a later consequence such as the close.
void SftpClient::fail(std::exception_ptr error) {
    if (!broken_)
        broken_ = std::move(error);
    changed_.notify_all();
}

// With a grace period, handle closes still under way get time to be answered; with zero, the
// connection stops at once. A second call is harmless, because the thread has been joined by then.
void SftpClient::shutdown(std::chrono::milliseconds grace) {
    {
        std::unique_lock lock(mutex_);
        if (grace.count() > 0) {
            changed_.wait_for(lock, grace, [&] { return broken_ || cleanups_ == 0; });
        }
        stopping_ = true;
    }
    // The mutex is free here. run() takes it on each pass, so joining while holding it would
    // deadlock.
    if (io_.joinable()) {
        wake();
        io_.join();
    }
    std::lock_guard lock(mutex_);
    // Requests still waiting end with this error, unless an earlier one is already recorded.
    fail(std::make_exception_ptr(
        SocketError("The SFTP connection to " + endpoint_ + " was closed")));
}

// Each pass takes over queued packets, writes what the window allows, reads what has arrived,
// hands out the replies and then sleeps until the socket, the pipe or the timer calls. The session
// belongs to this thread alone while it runs.
void SftpClient::run() {
    ssh_session session = connection_->session();
    ssh_channel channel = connection_->channel();
    std::deque<std::string> out;
    std::size_t outOffset = 0;
    Framer framer;
    std::vector<char> buffer(kReadChunk);
    auto nextKeepAlive = Clock::now() + timing_.keepAliveInterval;

    try {
        for (;;) {
            {
                std::lock_guard lock(mutex_);
                // Packets not yet written at this point are dropped.
                if (stopping_ || broken_)
                    break;
                // The packets move to a local queue, so the network calls below run without the
                // mutex and do not block callers.
                while (!outbound_.empty()) {
                    out.push_back(std::move(outbound_.front()));
                    outbound_.pop_front();
                }
            }

            // Never more than the window: a write beyond it would wait inside libssh.
            while (!out.empty()) {
                const std::uint32_t window = ssh_channel_window_size(channel);
                if (window == 0)
                    break;
                const std::string& front = out.front();
                // A packet may go out in pieces: with 100000 bytes left and a window of 32768,
                // this pass sends at most 32768, and outOffset remembers where to go on.
                const auto n = static_cast<std::uint32_t>(
                    std::min<std::size_t>(front.size() - outOffset, window));
                const int rc = ssh_channel_write(channel, front.data() + outOffset, n);
                if (rc == SSH_ERROR) {
                    throw SocketError("Connection to " + endpoint_ +
                                      " failed: " + sshError(session));
                }
                if (rc <= 0)
                    break;  // a key re-exchange holds writes back
                outOffset += static_cast<std::size_t>(rc);
                if (outOffset == front.size()) {
                    out.pop_front();
                    outOffset = 0;
                }
            }
            const int flushed = ssh_blocking_flush(session, 0);
            if (flushed == SSH_ERROR) {
                throw SocketError("Connection to " + endpoint_ + " failed: " + sshError(session));
            }

            const auto now = Clock::now();
            if (now >= nextKeepAlive) {
                // libssh keeps the state of the previous keep-alive until the
                // next call; the second call sends when the first only cleared it.
                ssh_send_keepalive(session);
                ssh_send_keepalive(session);
                nextKeepAlive = now + timing_.keepAliveInterval;
            }

            bool received = false;
            bool ended = false;
            // Reads until nothing is left, since data already inside libssh would not wake the
            // wait below.
            for (;;) {
                const int n = ssh_channel_read_nonblocking(
                    channel, buffer.data(), static_cast<std::uint32_t>(buffer.size()), 0);
                if (n > 0) {
                    framer.append(buffer.data(), static_cast<std::size_t>(n));
                    received = true;
                    continue;
                }
                if (n == 0)
                    break;
                if (n != SSH_EOF) {
                    throw SocketError("Connection to " + endpoint_ +
                                      " failed: " + sshError(session));
                }
                // Only noted here, so that replies already read are dispatched before the error is
                // thrown.
                ended = true;
                break;
            }
            if (received) {
                // Replies that came before the end still count.
                std::lock_guard lock(mutex_);
                // Any received bytes, even part of a message, push back the timeout of all waiting
                // requests.
                lastReceive_ = Clock::now();
                std::string_view message;
                while (framer.next(message))
                    dispatch(message);
            }
            if (ended || ssh_channel_is_closed(channel) || ssh_channel_is_eof(channel)) {
                throw SocketError("Connection to " + endpoint_ +
                                  " closed: the server ended the SFTP channel");
            }
            if (!ssh_is_connected(session)) {
                throw SocketError("Connection to " + endpoint_ + " closed: " + sshError(session));
            }

            // libssh may have taken a window adjustment off the socket while
            // flushing or reading: then write again at once instead of waiting
            // for a socket event that already happened.
            const bool canWrite = !out.empty() && ssh_channel_window_size(channel) > 0;
            // Sleeps until the next keep-alive, but at most one second: 15 s away gives 1000 ms,
            // and an overdue one gives 0.
            const auto untilKeepAlive =
                std::chrono::duration_cast<std::chrono::milliseconds>(nextKeepAlive - Clock::now());
            const auto wait = canWrite ? std::chrono::milliseconds(0)
                                       : std::clamp(untilKeepAlive, std::chrono::milliseconds(0),
                                                    std::chrono::milliseconds(1000));
            // SSH_AGAIN means libssh still holds unsent bytes, so the wait must also end when the
            // socket becomes writable.
            const bool wantWrite = flushed == SSH_AGAIN;
#ifdef TCP_QUICKACK
            // OpenSSH's server leaves Nagle on for non-interactive sessions, so
            // a second small reply waits for our acknowledgement of the first;
            // acknowledge at once rather than after the delayed-ACK timer.
            {
                const int one = 1;
                ::setsockopt(ssh_get_fd(session), IPPROTO_TCP, TCP_QUICKACK, &one, sizeof one);
            }
#endif
            const bool woke = connection_->waitSocket(wait, wantWrite, wakeRead_);
            if (woke) {
                char drain[64];
                // Many wake-ups collapse into one pass. Senders queue first and wake afterwards,
                // so a packet whose byte is drained here is already in the queue that the next
                // pass empties.
                while (::read(wakeRead_, drain, sizeof drain) > 0) {
                }
            }
        }
    } catch (...) {
        // The exception does not leave the thread; it is stored, and callers rethrow it from their
        // own calls.
        std::lock_guard lock(mutex_);
        fail(std::current_exception());
    }
}

// Runs under the mutex taken by run(). A reply is one type byte, a four-byte id and the body,
// which therefore starts at offset 5.
void SftpClient::dispatch(std::string_view message) {
    SftpReader reader(message);
    reader.u8();
    const std::uint32_t id = reader.u32();
    auto it = pending_.find(id);
    if (it == pending_.end())
        return;  // a request given up on
    const auto now = Clock::now();
    // Measured from queueing, so time spent in the local queue counts too; the minimum filters out
    // the requests that were delayed.
    fastestReply_ = std::min(fastestReply_, now - it->second.sentAt);
    // Done before the orphan check: an abandoned write must give its bytes back too, or the window
    // would stay partly used for good.
    if (it->second.writeBytes > 0) {
        writeBytesInFlight_ -= it->second.writeBytes;
        resizeWriteWindow(it->second.writeBytes, now);
        it->second.writeBytes = 0;
        changed_.notify_all();
    }
    if (it->second.orphan) {
        if (it->second.cleanup)
            --cleanups_;
        // The slot goes before the close is queued below, as that adds to the same map. The
        // message itself lies in the framer's buffer and stays readable.
        pending_.erase(it);
        if (static_cast<std::uint8_t>(message[0]) == kHandle) {
            // An open that was given up on succeeded after all: close the handle.
            SftpReader handleReader(message.substr(5));
            SftpPacket close(kClose);
            close.str(handleReader.str());
            Slot& slot = pending_[enqueue(std::move(close), 0)];
            slot.orphan = true;
            slot.cleanup = true;
            ++cleanups_;
            wake();
        }
        // Tested after a late close may have been added, so shutdown() goes on waiting for that
        // one as well.
        if (cleanups_ == 0)
            changed_.notify_all();
        return;
    }
    it->second.reply.type = static_cast<std::uint8_t>(message[0]);
    it->second.reply.body.assign(message.substr(5));
    // The slot now stays until wait() collects it or abandon() drops it.
    it->second.done = true;
    changed_.notify_all();
}

// Takes one round as the time in which a full window is acknowledged. Example: 1000000 bytes in
// 0.1 s with a fastest reply of 0.02 s means the link holds 200000 bytes, so the window becomes
// 400000, within its limits.
void SftpClient::resizeWriteWindow(std::size_t acknowledged, Clock::time_point now) {
    // The first acknowledgement only starts the clock; its bytes are not counted, as there is no
    // start time to measure them against.
    if (roundBytes_ == 0 && roundStart_ == Clock::time_point()) {
        roundStart_ = now;
        return;
    }
    roundBytes_ += acknowledged;
    if (roundBytes_ < writeWindow_)
        return;
    // A window's worth acknowledged: the bytes the link carries per fastest
    // round trip are what it holds, and twice that keeps it full. Where the
    // bytes queue up in the server instead, the round takes longer than the
    // fastest reply and the window does not grow.
    // Replies that arrive in one burst say nothing of the link's rate: a
    // round counts as lasting at least the fastest reply, so the window at
    // most doubles per round.
    const auto fastest = std::chrono::duration<double>(fastestReply_).count();
    const auto elapsed =
        std::max(std::chrono::duration<double>(now - roundStart_).count(), fastest);
    // Both times can be zero on a coarse clock; the window then stays as it is instead of being
    // divided by zero.
    if (elapsed > 0) {
        const double heldByLink = static_cast<double>(roundBytes_) / elapsed * fastest;
        writeWindow_ = static_cast<std::size_t>(std::clamp(2 * heldByLink,
                                                           static_cast<double>(kMinWriteWindow),
                                                           static_cast<double>(kMaxWriteWindow)));
    }
    roundStart_ = now;
    roundBytes_ = 0;
}

std::size_t SftpClient::writeWindow() const {
    std::lock_guard lock(mutex_);
    return writeWindow_;
}

// The caller must hold the mutex and call wake() afterwards. Slot and packet are added under the
// same lock, so a reply cannot arrive before its slot exists.
std::uint32_t SftpClient::enqueue(SftpPacket packet, std::size_t writeBytes) {
    const std::uint32_t id = nextId_++;
    // The counter skips 0 when it wraps: 4294967295 is followed by 1.
    if (nextId_ == 0)
        nextId_ = 1;
    Slot& slot = pending_[id];
    slot.sentAt = Clock::now();
    slot.writeBytes = writeBytes;
    writeBytesInFlight_ += writeBytes;
    ++sentByType_[packet.type()];
    outbound_.push_back(std::move(packet).finish(id));
    return id;
}

// Counts packets when they are queued, including closes nobody waits for. The opening version
// request is not among them.
std::uint64_t SftpClient::requestsSent(std::uint8_t type) const {
    std::lock_guard lock(mutex_);
    return sentByType_[type];
}

std::uint32_t SftpClient::send(SftpPacket packet) {
    std::uint32_t id;
    {
        std::lock_guard lock(mutex_);
        // Checked under the lock that also queues the packet: once the connection is broken, no
        // thread would answer it.
        if (broken_)
            std::rethrow_exception(broken_);
        id = enqueue(std::move(packet), 0);
    }
    wake();
    return id;
}

// Holds the caller back while too many unacknowledged bytes are under way, which also limits the
// memory taken by queued writes.
std::uint32_t SftpClient::sendWrite(SftpPacket packet, std::stop_token stop) {
    const std::size_t bytes = packet.size();
    std::uint32_t id;
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, stop, [&] {
            // With 229376 bytes in flight and a window of 262144, a packet of 32800 bytes waits,
            // as the sum would be 262176. When nothing is in flight any size may go, or a packet
            // larger than the window would wait forever.
            return broken_ || writeBytesInFlight_ == 0 ||
                   writeBytesInFlight_ + bytes <= writeWindow_;
        });
        if (broken_)
            std::rethrow_exception(broken_);
        // A stop request ends the wait even though there is no room yet, so it has to be checked
        // before queueing.
        throwIfStopped(stop);
        id = enqueue(std::move(packet), bytes);
    }
    wake();
    return id;
}

void SftpClient::sendAndForget(SftpPacket packet) {
    {
        std::lock_guard lock(mutex_);
        // Without a connection there is nothing left to clean up.
        if (broken_)
            return;
        // The slot starts as an orphan, so dispatch() discards the reply. Counting it as a cleanup
        // lets shutdown() wait for it.
        Slot& slot = pending_[enqueue(std::move(packet), 0)];
        slot.orphan = true;
        slot.cleanup = true;
        ++cleanups_;
    }
    wake();
}

// For callers that will not call wait() for this id. An answered request is dropped at once; an
// open one stays as an orphan until its reply comes, which may carry a handle to close. An unknown
// id is ignored.
void SftpClient::abandon(std::uint32_t id) {
    std::lock_guard lock(mutex_);
    auto it = pending_.find(id);
    if (it == pending_.end())
        return;
    if (it->second.done || broken_) {
        pending_.erase(it);
    } else {
        it->second.orphan = true;
    }
}

// Collects the reply and removes the slot, so each id can be waited for once.
SftpClient::Reply SftpClient::wait(std::uint32_t id, std::stop_token stop) {
    std::unique_lock lock(mutex_);
    auto found = pending_.find(id);
    if (found == pending_.end())
        throw StateError("SFTP request " + std::to_string(id) + " is unknown");
    Slot& slot = found->second;  // references survive rehashing
    for (;;) {
        // Looked at first: a reply that has arrived is returned even if the connection broke or a
        // stop was requested meanwhile.
        if (slot.done) {
            Reply reply = std::move(slot.reply);
            pending_.erase(id);
            return reply;
        }
        if (broken_) {
            pending_.erase(id);
            std::rethrow_exception(broken_);
        }
        if (stop.stop_requested()) {
            // The slot stays behind, because the server may still carry out the request and answer
            // it.
            slot.orphan = true;
            throw CancelledError();
        }
        // The later of the two times counts. Sent at second 10, last bytes at second 25 and a
        // timeout of 30 s give second 55, so a slow request survives while other replies keep
        // coming.
        const auto deadline = std::max(slot.sentAt, lastReceive_) + timing_.idleTimeout;
        if (Clock::now() >= deadline) {
            // A server that answers nothing for this long is taken for gone;
            // every other request on the connection fails with it.
            fail(std::make_exception_ptr(SocketError("Connection to " + endpoint_ +
                                                     " timed out: no answer for " +
                                                     seconds(timing_.idleTimeout))));
            // Back to the top, where the broken_ branch removes the slot and throws.
            continue;
        }
        // Reaching the deadline is not yet a failure: the loop computes it again, as bytes may
        // have arrived in the meantime.
        changed_.wait_until(lock, stop, deadline, [&] { return slot.done || broken_; });
    }
}

SftpClient::Reply SftpClient::call(SftpPacket packet, std::stop_token stop) {
    return wait(send(std::move(packet)), stop);
}

// Turns a status reply into success or an exception. The path serves only the error report.
void SftpClient::expectOk(const Reply& reply, const std::string& path) {
    if (reply.type != kStatus) {
        throw SocketError("Malformed SFTP reply: type " + std::to_string(reply.type) +
                          " instead of a status");
    }
    SftpReader reader(reply.body);
    const std::uint32_t code = reader.u32();
    if (code == kStatusOk)
        return;
    // The text may be absent or empty; the name of the code then takes its place.
    std::string message(reader.atEnd() ? std::string_view() : reader.str());
    if (message.empty())
        message = statusName(code);
    throw SftpStatusError(code, message, path);
}

void SftpClient::expectType(const Reply& reply, std::uint8_t type, const std::string& path) {
    if (reply.type == type)
        return;
    if (reply.type == kStatus) {
        // Throws for any code but OK, so the next line is reached only when the server reports
        // success without sending the expected data.
        expectOk(reply, path);
        throw SftpStatusError(kStatusOk, "Unexpected success status", path);
    }
    throw SocketError("Malformed SFTP reply: type " + std::to_string(reply.type) + " instead of " +
                      std::to_string(type));
}

SftpAttributes SftpClient::stat(const std::string& path, std::stop_token stop) {
    SftpPacket p(kStat);
    p.str(path);
    const Reply reply = call(std::move(p), stop);
    expectType(reply, kAttrs, path);
    SftpReader reader(reply.body);
    return reader.attributes();
}

std::string SftpClient::open(const std::string& path, std::uint32_t flags, std::stop_token stop) {
    SftpPacket p(kOpen);
    p.str(path).u32(flags).u32(0);  // no attributes: the server's default mode
    const Reply reply = call(std::move(p), stop);
    expectType(reply, kHandle, path);
    // Copied, because the reader only views the reply, which ends with this method.
    return std::string(SftpReader(reply.body).str());
}

std::string SftpClient::openDir(const std::string& path, std::stop_token stop) {
    SftpPacket p(kOpendir);
    p.str(path);
    const Reply reply = call(std::move(p), stop);
    expectType(reply, kHandle, path);
    return std::string(SftpReader(reply.body).str());
}

// The request names only the handle; the path is there for error messages.
SftpAttributes SftpClient::fstat(const std::string& handle, const std::string& path,
                                 std::stop_token stop) {
    SftpPacket p(kFstat);
    p.str(handle);
    const Reply reply = call(std::move(p), stop);
    expectType(reply, kAttrs, path);
    SftpReader reader(reply.body);
    return reader.attributes();
}

// Waits for the server's answer, so a failure it reports at closing reaches the caller.
void SftpClient::close(const std::string& handle, const std::string& path, std::stop_token stop) {
    SftpPacket p(kClose);
    p.str(handle);
    expectOk(call(std::move(p), stop), path);
}

// For clean-up paths: neither waits nor reports the server's answer, and does nothing on a broken
// connection.
void SftpClient::closeQuietly(const std::string& handle) {
    SftpPacket p(kClose);
    p.str(handle);
    sendAndForget(std::move(p));
}

void SftpClient::mkdir(const std::string& path, std::stop_token stop) {
    SftpPacket p(kMkdir);
    // Zero attribute flags leave the mode to the server, as in open().
    p.str(path).u32(0);
    expectOk(call(std::move(p), stop), path);
}

void SftpClient::remove(const std::string& path, std::stop_token stop) {
    SftpPacket p(kRemove);
    p.str(path);
    expectOk(call(std::move(p), stop), path);
}

void SftpClient::rename(const std::string& from, const std::string& to, std::stop_token stop) {
    SftpPacket p(kRename);
    p.str(from).str(to);
    // Errors are reported for the target path, although the source may be the cause.
    expectOk(call(std::move(p), stop), to);
}

// Sent as an extended request, whose first field is the extension name. This method does not
// consult posixRename_, which start() sets when the server announces the extension; a refusal
// comes back as a status and throws.
void SftpClient::posixRename(const std::string& from, const std::string& to, std::stop_token stop) {
    SftpPacket p(kExtended);
    p.str(kPosixRename).str(from).str(to);
    expectOk(call(std::move(p), stop), to);
}

}  // namespace wendlemark
