// libavcodec's decoder of the same codec family ("siren"), as an outside check of our frames and
// of our decoder's speed. A test and benchmark dependency only: nothing we deliver links it.
//
// It reads each packet most significant bit first from the bytes, so our little-endian 16-bit
// words go in byte-swapped; it answers 320 float samples per accepted packet.
#pragma once

#ifdef HAVE_LIBAVCODEC

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <cstdint>
#include <vector>

namespace codec_test {

class C_OutsideDecoder {
public:
    C_OutsideDecoder() {
        const AVCodec* codec = avcodec_find_decoder_by_name("siren");
        if (!codec) return;
        context_ = avcodec_alloc_context3(codec);
        packet_ = av_packet_alloc();
        frame_ = av_frame_alloc();
        if (!context_ || !packet_ || !frame_) return;
        context_->sample_rate = 16000;
        context_->ch_layout = AV_CHANNEL_LAYOUT_MONO;
        ready_ = avcodec_open2(context_, codec, nullptr) == 0;
    }
    ~C_OutsideDecoder() {
        av_frame_free(&frame_);
        av_packet_free(&packet_);
        avcodec_free_context(&context_);
    }
    C_OutsideDecoder(const C_OutsideDecoder&) = delete;
    C_OutsideDecoder& operator=(const C_OutsideDecoder&) = delete;

    bool Ready() const { return ready_; }

    // Decodes one frame of our byte layout (little-endian words), appending its samples scaled to
    // 16-bit units; a frame it rejects appends nothing and answers false.
    bool Decode(const uint8_t* frame, int bytes, std::vector<double>& out) {
        if (!ready_ || av_new_packet(packet_, bytes) < 0) return false;
        for (int i = 0; i + 1 < bytes; i += 2) {
            packet_->data[i] = frame[i + 1];
            packet_->data[i + 1] = frame[i];
        }
        const int sent = avcodec_send_packet(context_, packet_);
        av_packet_unref(packet_);
        if (sent < 0) return false;
        bool got = false;
        while (avcodec_receive_frame(context_, frame_) == 0) {
            const auto* samples = reinterpret_cast<const float*>(frame_->data[0]);
            for (int i = 0; i < frame_->nb_samples; ++i) out.push_back(samples[i] * 32768.0);
            got = true;
        }
        return got;
    }

private:
    AVCodecContext* context_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    bool ready_ = false;
};

}  // namespace codec_test

#endif  // HAVE_LIBAVCODEC
