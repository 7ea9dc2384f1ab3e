// The previews' sound output: plays a preview WAV on the system's default audio output through
// Qt Multimedia (a sound server such as PulseAudio, or PipeWire's PulseAudio service).
//
// Every device step runs on a thread of the player's own with its event loop, so neither the play
// worker nor the UI thread ever waits while an output is opened or fails. A play cuts off the
// sound still playing; StopAll returns once the output is silent. A play that cannot sound
// writes "Cannot play [path]: <reason>" to the output pane, the reason as the audio system or the
// file gave it.
//
//   AudioPreviewPlayer player(logSink);
//   player.Play("/tmp/MIDI_PlaySound/PlayFile000.wav");   // from any thread, returns at once
//   player.StopAll();                                     // silence before the page goes
#pragma once

#include "HostLog.h"
#include "PreviewService.h"
#include "WaveParser.h"

#include <QAudioFormat>
#include <QByteArray>
#include <QString>
#include <QThread>

#include <memory>

namespace wavetable {

// The samples of a PCM WAV ready for an audio output: 8-bit unsigned, 16- or 32-bit signed or
// 32-bit float samples as they lie; 24-bit samples widened to 32 bits.
struct PlayableSound {
    QAudioFormat format;
    QByteArray samples;
};

// Turns a WAV read by WaveParser into samples an output takes; false with the reason when the
// format is not one a preview can play (compressed, an odd width, no channels or rate). An
// extensible record's samples are of the coding its sub-format names (WaveParser::SubFormat;
// 0, a record that names none, is taken as integer PCM).
bool MakePlayableSound(const WaveFormat& format, const std::vector<uint8_t>& data, PlayableSound* sound,
                       QString* reason, uint16_t subFormat = 0);

class AudioPreviewPlayer : public PreviewPlayer {
public:
    explicit AudioPreviewPlayer(HostLogSink* log);
    // Stops any sound, then ends the player's thread.
    ~AudioPreviewPlayer() override;
    AudioPreviewPlayer(const AudioPreviewPlayer&) = delete;
    AudioPreviewPlayer& operator=(const AudioPreviewPlayer&) = delete;

    void Play(const QString& path) override;
    void StopAll() override;

    class Output;  // lives on the player's thread

private:
    QThread thread_;
    Output* output_;
};

}  // namespace wavetable
