/*
 * Links the program to the other MIDI clients of the ALSA sequencer. Open makes one readable and
 * one writable port of its own, then walks the other clients' ports once to fill the output and
 * input lists. Outgoing status bytes become sequencer events for one destination port, and
 * arriving events are packed back into MIDI messages for the timer core, tagged with their
 * source's index in the input list. That index is also the bit number in ConnectInputs, so the
 * order of the list must not change. The outputs share the sequencer handle, which the destructor
 * closes.
 */
#include "platform/timing/alsa_sequencer.h"

#include <alsa/asoundlib.h>
#include <poll.h>

#include "platform/timing/timer_core.h"

namespace vuvoze {
namespace {

constexpr const char* kClientName = "Vuvoze";
// A port must offer both bits, direct access and subscription, to be taken into a list.
constexpr unsigned kWritable = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
constexpr unsigned kReadable = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;

snd_seq_t* Seq(void* p) { return static_cast<snd_seq_t*>(p); }

// ALSA reports through a handler that prints; the program reads results instead.
void Quiet(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

// One destination port. It borrows the sequencer handle, so it must not send after its
// CAlsaSequencer is gone. Send ignores its port argument, because the destination is fixed when
// the object is made.
class CAlsaSequencer::PortOutput final : public IMidiOutput {
 public:
  PortOutput(snd_seq_t* seq, int source, int client, int port, std::string name)
      : m_seq(seq), m_source(source), m_client(client), m_port(port), m_name(std::move(name)) {}

  bool Send(uint8_t, uint8_t status, uint8_t d1, uint8_t d2) override {
    snd_seq_event_t ev;
    snd_seq_ev_clear(&ev);
    snd_seq_ev_set_source(&ev, m_source);
    snd_seq_ev_set_dest(&ev, m_client, m_port);
    // Bypasses ALSA's queues: the event is delivered at once, so the caller must send it when it
    // is due.
    snd_seq_ev_set_direct(&ev);
    int channel = status & 15;
    switch (status & 0xF0) {
      case 0x80:
        snd_seq_ev_set_noteoff(&ev, channel, d1, d2);
        break;
      case 0x90:
        snd_seq_ev_set_noteon(&ev, channel, d1, d2);
        break;
      case 0xA0:
        snd_seq_ev_set_keypress(&ev, channel, d1, d2);
        break;
      case 0xB0:
        snd_seq_ev_set_controller(&ev, channel, d1, d2);
        break;
      case 0xC0:
        snd_seq_ev_set_pgmchange(&ev, channel, d1);
        break;
      case 0xD0:
        snd_seq_ev_set_chanpress(&ev, channel, d1);
        break;
      case 0xE0:
        // Joins two 7-bit halves and moves the centre to 0: d1 = 0 and d2 = 64 give 8192 - 8192 =
        // 0.
        snd_seq_ev_set_pitchbend(&ev, channel, (d1 | d2 << 7) - 8192);
        break;
      default:
        return true;  // system messages are not forwarded to ports
    }
    // The handle is non-blocking, so a full buffer comes back as an error, and as false here,
    // instead of stalling the caller.
    return snd_seq_event_output_direct(m_seq, &ev) >= 0;
  }
  std::string Name() const override { return m_name; }

 private:
  snd_seq_t* m_seq;
  int m_source, m_client, m_port;
  std::string m_name;
};

std::unique_ptr<CAlsaSequencer> CAlsaSequencer::Open() {
  snd_lib_error_set_handler(Quiet);
  snd_seq_t* seq = nullptr;
  if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK) < 0 || !seq) return nullptr;
  std::unique_ptr<CAlsaSequencer> s(new CAlsaSequencer);
  // Handed over at once, so that the later early returns close the sequencer through the
  // destructor.
  s->m_pSeq = seq;
  snd_seq_set_client_name(seq, kClientName);
  s->m_nOutPort =
      snd_seq_create_simple_port(seq, "out", kReadable, SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
  s->m_nInPort =
      snd_seq_create_simple_port(seq, "in", kWritable, SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
  if (s->m_nOutPort < 0 || s->m_nInPort < 0) return nullptr;
  pollfd pfd{};
  if (snd_seq_poll_descriptors(seq, &pfd, 1, POLLIN) == 1) s->m_pollFd = pfd.fd;

  int self = snd_seq_client_id(seq);
  snd_seq_client_info_t* client;
  snd_seq_port_info_t* port;
  snd_seq_client_info_alloca(&client);
  snd_seq_port_info_alloca(&port);
  // The queries look for the next higher number, so -1 starts before the first client.
  snd_seq_client_info_set_client(client, -1);
  while (snd_seq_query_next_client(seq, client) >= 0) {
    int id = snd_seq_client_info_get_client(client);
    // Listing the program's own ports would let it be connected to itself.
    if (id == SND_SEQ_CLIENT_SYSTEM || id == self) continue;
    snd_seq_port_info_set_client(port, id);
    // Set back for each client; otherwise the search would go on from the last port number of the
    // client before.
    snd_seq_port_info_set_port(port, -1);
    while (snd_seq_query_next_port(seq, port) >= 0) {
      unsigned caps = snd_seq_port_info_get_capability(port);
      if (caps & SND_SEQ_PORT_CAP_NO_EXPORT) continue;
      std::string name = snd_seq_port_info_get_name(port);
      int number = snd_seq_port_info_get_port(port);
      // A port that can do both lands in both lists. Ports beyond a list's maximum are passed
      // over.
      if ((caps & kWritable) == kWritable && int(s->m_outputs.size()) < kMaxOutputs)
        s->m_outputs.push_back(std::make_unique<PortOutput>(seq, s->m_nOutPort, id, number, name));
      if ((caps & kReadable) == kReadable && int(s->m_inputs.size()) < kMaxInputs)
        s->m_inputs.push_back(Port{id, number, name, false});
    }
  }
  return s;
}

CAlsaSequencer::~CAlsaSequencer() {
  if (m_pSeq) snd_seq_close(Seq(m_pSeq));
}

uint32_t CAlsaSequencer::ConnectInputs(uint32_t mask) {
  uint32_t connected = 0;
  for (size_t i = 0; i < m_inputs.size(); ++i) {
    Port& p = m_inputs[i];
    // The shift binds before the &: mask 5 wants inputs 0 and 2. The limit of 16 inputs keeps the
    // shift within 32 bits.
    bool want = mask >> i & 1;
    if (want && !p.connected) p.connected = snd_seq_connect_from(Seq(m_pSeq), m_nInPort, p.client, p.port) >= 0;
    // A failed disconnect leaves the flag set, so the returned mask shows what is really
    // connected, not what was asked for.
    if (!want && p.connected) p.connected = snd_seq_disconnect_from(Seq(m_pSeq), m_nInPort, p.client, p.port) < 0;
    if (p.connected) connected |= 1u << i;
  }
  return connected;
}

void CAlsaSequencer::ReadInput(CTimerCore& core, int64_t now) {
  snd_seq_event_t* ev = nullptr;
  // Ends when nothing is waiting, because the non-blocking handle then returns an error instead of
  // sleeping.
  while (snd_seq_event_input(Seq(m_pSeq), &ev) >= 0 && ev) {
    // Stays -1 when the sender is not in the input list.
    int device = -1;
    for (size_t i = 0; i < m_inputs.size(); ++i)
      if (m_inputs[i].client == ev->source.client && m_inputs[i].port == ev->source.port) device = int(i);
    uint32_t status = 0, d1 = 0, d2 = 0;
    const snd_seq_ev_note_t& n = ev->data.note;
    const snd_seq_ev_ctrl_t& c = ev->data.control;
    switch (ev->type) {
      case SND_SEQ_EVENT_NOTEON:
        status = 0x90 | n.channel, d1 = n.note, d2 = n.velocity;
        break;
      case SND_SEQ_EVENT_NOTEOFF:
        status = 0x80 | n.channel, d1 = n.note, d2 = n.off_velocity;
        break;
      case SND_SEQ_EVENT_KEYPRESS:
        status = 0xA0 | n.channel, d1 = n.note, d2 = n.velocity;
        break;
      case SND_SEQ_EVENT_CONTROLLER:
        status = 0xB0 | c.channel, d1 = c.param, d2 = uint32_t(c.value);
        break;
      case SND_SEQ_EVENT_PGMCHANGE:
        status = 0xC0 | c.channel, d1 = uint32_t(c.value);
        break;
      case SND_SEQ_EVENT_CHANPRESS:
        status = 0xD0 | c.channel, d1 = uint32_t(c.value);
        break;
      case SND_SEQ_EVENT_PITCHBEND: {
        // The reverse of the sending side: a value of 0 becomes 8192, sent as low half 0 and high
        // half 64.
        uint32_t bend = uint32_t(c.value + 8192);
        status = 0xE0 | c.channel, d1 = bend & 0x7F, d2 = bend >> 7 & 0x7F;
        break;
      }
      case SND_SEQ_EVENT_START:
        status = 0xFA;
        break;
      case SND_SEQ_EVENT_CONTINUE:
        status = 0xFB;
        break;
      case SND_SEQ_EVENT_STOP:
        status = 0xFC;
        break;
      case SND_SEQ_EVENT_SENSING:
        status = 0xFE;
        break;
      default:
        continue;  // other sequencer events (system exclusive, port notices) are not taken
    }
    // Status in the low byte, then the two data bytes: note 60 at velocity 100 on channel 0 gives
    // 0x643C90. The 7-bit masks keep a large controller value from spilling over.
    core.Input(status | (d1 & 0x7F) << 8 | (d2 & 0x7F) << 16, device, now);
  }
}

}  // namespace vuvoze
