// What a packet of 1380 bytes costs the engine, in processor time, against OpenSSL's bare cipher.

#include <algorithm>
#include <atomic>

#include <openssl/evp.h>

#include "core/bridge/klv.h"
#include "core/engine/testing/echo_node.h"

extern "C" void* __libc_malloc(size_t size);

namespace {
thread_local size_t allocations = 0;
}

/// Counts for OpenSSL as well as for `new`.
extern "C" KLV_EXPORT void* malloc(size_t size) noexcept {
  ++allocations;
  return __libc_malloc(size);
}

namespace klv {
namespace {

using wireguard::Moment;
using wireguard::testing::Station;

constexpr size_t packet_size = 1380;
/// Few enough for the engine to keep them on the thread that is timed.
constexpr size_t batch_size = 20;
constexpr size_t rounds = 4000;

const std::vector<Bytes> batch(batch_size, wireguard::testing::ip_packet(packet_size));

/// What the calling thread has used so far.
struct Usage {
  double nanoseconds = 0;
  size_t allocated = 0;

  static Usage now() {
    timespec time{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return {time.tv_sec * 1e9 + time.tv_nsec, allocations};
  }
};

/// One sample for each batch, after a tenth of them to warm up.
class Meter {
 public:
  Meter() { samples_.reserve(rounds); }

  void add(Usage from, Usage to) {
    if (++seen_ <= rounds / 10) return;
    samples_.push_back((to.nanoseconds - from.nanoseconds) / batch_size);
    allocated_ += to.allocated - from.allocated;
  }
  void time(auto work) {
    const Usage from = Usage::now();
    work();
    add(from, Usage::now());
  }

  double median() {
    std::ranges::sort(samples_);
    return samples_[samples_.size() / 2];
  }
  void print(std::string_view name, Meter& peer) {
    fmt::print("{:<32}{:>6.0f}{:>9.2f}{:>8.1f}{:>14.3f}\n", name, median(), median() / peer.median(),
               packet_size * 8 / median(), static_cast<double>(allocated_) / (samples_.size() * batch_size));
  }

 private:
  std::vector<double> samples_;
  size_t seen_ = 0;
  size_t allocated_ = 0;
};

/// In place, with a context that is keyed once: the least that the library can be asked to do.
class BareCipher {
 public:
  BareCipher() { EVP_EncryptInit_ex2(context_.get(), EVP_chacha20_poly1305(), key_, nullptr, nullptr); }

  void run(bool seal) {
    for (Bytes& box : boxes_) {
      uint8_t* tag = &box[packet_size];
      int size = 0;
      EVP_CipherInit_ex2(context_.get(), nullptr, nullptr, key_, seal, nullptr);
      EVP_CipherUpdate(context_.get(), box.data(), &size, box.data(), packet_size);
      if (!seal) EVP_CIPHER_CTX_ctrl(context_.get(), EVP_CTRL_AEAD_SET_TAG, aead_tag_size, tag);
      if (!EVP_CipherFinal_ex(context_.get(), tag, &size)) std::abort();
      if (seal) EVP_CIPHER_CTX_ctrl(context_.get(), EVP_CTRL_AEAD_GET_TAG, aead_tag_size, tag);
    }
  }

 private:
  const uint8_t key_[32] = {1};
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context_{EVP_CIPHER_CTX_new(),
                                                                           EVP_CIPHER_CTX_free};
  std::vector<Bytes> boxes_{batch_size, Bytes(packet_size + aead_tag_size)};
};

/// Two peers with the disguise between them, and no socket.
class DisguisedPair : wireguard::Outlet {
 public:
  DisguisedPair() {
    sender_.peer.start_over(now_.uptime);
    receiver_.receive(sender_.send({}, now_), now_);
    sender_.receive(receiver_.send({}, now_), now_);
  }

  void seal() {
    messages_.clear();
    sender_.peer.stage(packets_, now_, outgoing_);
    outgoing_.seal(0);
    sender_.peer.transmit(outgoing_, *this);
  }
  void open() {
    opened_.clear();
    unmasked_.clear();
    for (const MutableByteView message : messages_)
      unmasked_.push_back(codec_.decode_in_place(message).value());
    receiver_.peer.stage(unmasked_, {}, now_.uptime, incoming_);
    incoming_.open(0);
    receiver_.peer.accept(incoming_, opened_);
    if (opened_.size() != batch_size) std::abort();
  }

 private:
  MutableByteView reserve(size_t size) override {
    const size_t whole = codec_.data_prefix() + size;
    return messages_.emplace_back(&buffer_[messages_.size() * whole], whole).last(size);
  }
  void commit() override { codec_.encode_data_in_place(messages_.back(), random_); }

  const Moment now_ = Moment::now();
  const WgPrivateKey a_ = WgPrivateKey::generate(), b_ = WgPrivateKey::generate();
  Station sender_{a_, b_.public_key()}, receiver_{b_, a_.public_key()};
  FastRandom random_;
  const obfs::Codec codec_{obfs::Params::generate(random_)};
  const std::vector<ByteView> packets_{batch.begin(), batch.end()};
  Bytes buffer_ = Bytes(batch_size * 1500);
  std::vector<MutableByteView> messages_;
  wireguard::OutgoingBatch outgoing_;
  wireguard::IncomingBatch incoming_;
  std::vector<ByteView> unmasked_, opened_;
};

/// The whole engine behind its C interface, over UDP to a node that sends everything back.
class RunningTunnel {
 public:
  ~RunningTunnel() { klv_tunnel_stop(tunnel_); }

  void round_trip() {
    const size_t before = returned_;
    sending.time([&] { klv_tunnel_send_packets(tunnel_, pointers_.data(), lengths_.data(), batch_size); });
    returned_.wait(before);
  }

  Meter sending, receiving;

 private:
  static void on_packets(void* context, const uint8_t* const*, const size_t*, size_t count) {
    auto& self = *static_cast<RunningTunnel*>(context);
    if ((self.received_ += count) % batch_size != 0) return;
    const Usage usage = Usage::now();
    self.receiving.add(std::exchange(self.usage_, usage), usage);
    ++self.returned_;
    self.returned_.notify_one();
  }

  const std::vector<const uint8_t*> pointers_ = std::vector(batch_size, batch.front().data());
  const std::vector<size_t> lengths_ = std::vector(batch_size, packet_size);
  size_t received_ = 0;
  Usage usage_;
  std::atomic<size_t> returned_ = 0;
  engine::testing::EchoNode node_;
  klv_tunnel* tunnel_ =
      klv_tunnel_start(node_.config().c_str(), KLV_TRANSPORT_UDP, this, on_packets, nullptr, nullptr, 0);
};

}  // namespace
}  // namespace klv

int main() {
  using namespace klv;
  BareCipher cipher;
  DisguisedPair pair;
  RunningTunnel tunnel;
  Meter bare_seal, bare_open, seal, open;
  for (size_t round = 0; round < rounds; ++round) {
    bare_seal.time([&] { cipher.run(true); });
    bare_open.time([&] { cipher.run(false); });
    seal.time([&] { pair.seal(); });
    open.time([&] { pair.open(); });
    tunnel.round_trip();
  }

  fmt::print("{:<32}{:>6}{:>9}{:>8}{:>14}\n", "for each packet", "ns", "x bare", "Gbit/s", "allocations");
  bare_seal.print("bare cipher, sealing", bare_seal);
  seal.print("seal and disguise (target 1.3)", bare_seal);
  tunnel.sending.print("engine and kernel, sending", bare_seal);
  bare_open.print("bare cipher, opening", bare_open);
  open.print("unmask and open (target 1.3)", bare_open);
  tunnel.receiving.print("engine and kernel, receiving", bare_open);
}
