#include "AudioPreviewPlayer.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QBuffer>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMetaObject>

namespace wavetable {
namespace {

QString SinkErrorText(QAudio::Error error) {
    switch (error) {
    case QAudio::OpenError: return QStringLiteral("the audio output could not be opened");
    case QAudio::IOError: return QStringLiteral("the audio output failed while it played");
    case QAudio::FatalError: return QStringLiteral("the audio system stopped with a fatal error");
    default: return QStringLiteral("the audio system reported error %1").arg(static_cast<int>(error));
    }
}

}  // namespace

bool MakePlayableSound(const WaveFormat& format, const std::vector<uint8_t>& data, PlayableSound* sound,
                       QString* reason, uint16_t subFormat) {
    // An extensible record stands for the coding of its sub-format.
    const bool extensible = format.audioFormat == kWaveTagExtensible;
    const uint16_t coding = extensible && subFormat != 0 ? subFormat : extensible ? kWaveTagPcm : format.audioFormat;
    const bool integer = coding == kWaveTagPcm;
    const bool real = coding == kWaveTagFloat;
    const int bits = format.bitsPerSample;
    QAudioFormat::SampleFormat sampleFormat = QAudioFormat::Unknown;
    if (integer && bits == 8) sampleFormat = QAudioFormat::UInt8;
    if (integer && bits == 16) sampleFormat = QAudioFormat::Int16;
    if (integer && (bits == 24 || bits == 32)) sampleFormat = QAudioFormat::Int32;
    if (real && bits == 32) sampleFormat = QAudioFormat::Float;
    if (sampleFormat == QAudioFormat::Unknown) {
        const QString tag = extensible ? QStringLiteral("%1 (sub-format %2)").arg(format.audioFormat).arg(subFormat)
                                       : QString::number(format.audioFormat);
        *reason =
            QStringLiteral("format tag %1 with %2-bit samples is not a PCM sound the preview plays").arg(tag).arg(bits);
        return false;
    }
    if (format.numChannels == 0 || format.sampleRate == 0) {
        *reason = QStringLiteral("the file gives %1 channels at %2 Hz").arg(format.numChannels).arg(format.sampleRate);
        return false;
    }
    const size_t bytesPerSample = static_cast<size_t>(bits) / 8;
    const size_t frameBytes = bytesPerSample * format.numChannels;
    const size_t frames = data.size() / frameBytes;  // a torn last frame is not played
    sound->format.setSampleFormat(sampleFormat);
    sound->format.setChannelCount(format.numChannels);
    sound->format.setSampleRate(static_cast<int>(format.sampleRate));
    if (bits != 24) {
        sound->samples =
            QByteArray(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(frames * frameBytes));
        return true;
    }
    // 24-bit samples go out as the top three bytes of 32-bit ones.
    const size_t count = frames * format.numChannels;
    sound->samples = QByteArray(static_cast<qsizetype>(count * 4), '\0');
    char* out = sound->samples.data();
    for (size_t i = 0; i < count; ++i) {
        out[4 * i + 1] = static_cast<char>(data[3 * i]);
        out[4 * i + 2] = static_cast<char>(data[3 * i + 1]);
        out[4 * i + 3] = static_cast<char>(data[3 * i + 2]);
    }
    return true;
}

// The output side, on the player's thread: at most one sink plays at a time.
class AudioPreviewPlayer::Output : public QObject {
public:
    explicit Output(HostLogSink* log) : log_(log) {}
    ~Output() override { Stop(); }

    void Play(const QString& path) {
        Stop();
        if (!QFileInfo::exists(path)) {
            CannotPlay(path, QStringLiteral("the file is missing"));
            return;
        }
        WaveParser parser;
        int error = kWaveOk;
        if (!parser.ReadWaveInfo(path.toStdString(), &error) || error != kWaveOk) {
            CannotPlay(path, QStringLiteral("it is not a readable WAV file (reader error %1)").arg(error));
            return;
        }
        PlayableSound sound;
        QString reason;
        if (!MakePlayableSound(parser.GetFormat(), parser.Data(), &sound, &reason, parser.SubFormat())) {
            CannotPlay(path, reason);
            return;
        }
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull()) {
            CannotPlay(path, QStringLiteral("the audio system has no output device (no sound server is reachable)"));
            return;
        }
        if (!device.isFormatSupported(sound.format)) {
            CannotPlay(path, QStringLiteral("the output \"%1\" does not take %2 channels at %3 Hz")
                                 .arg(device.description())
                                 .arg(sound.format.channelCount())
                                 .arg(sound.format.sampleRate()));
            return;
        }
        source_ = std::make_unique<QBuffer>();
        source_->setData(sound.samples);
        source_->open(QIODevice::ReadOnly);
        sink_ = std::make_unique<QAudioSink>(device, sound.format);
        QAudioSink* sink = sink_.get();
        // A sink that has handed out all its samples goes idle while the server still plays
        // them: it stays until the next play or stop, so the sound's end is never cut.
        QObject::connect(sink, &QAudioSink::stateChanged, this, [this, sink, path](QAudio::State state) {
            const QAudio::Error failure = sink->error();
            if (state != QAudio::StoppedState || failure == QAudio::NoError || failure == QAudio::UnderrunError) return;
            CannotPlay(path, SinkErrorText(failure));
            // The sink is not destroyed inside its own signal: it goes on the next turn.
            QMetaObject::invokeMethod(
                this,
                [this, sink] {
                    if (sink_.get() == sink) Stop();
                },
                Qt::QueuedConnection);
        });
        sink->start(source_.get());
        if (sink->error() != QAudio::NoError && sink->error() != QAudio::UnderrunError) {
            const QString why = SinkErrorText(sink->error());
            Stop();
            CannotPlay(path, why);
        }
    }

    void Stop() {
        if (sink_) {
            sink_->disconnect(this);
            sink_->stop();
            sink_.reset();
        }
        source_.reset();
    }

private:
    void CannotPlay(const QString& path, const QString& reason) {
        LogToHost(log_, PLUGIN_LEVEL_WARNING, QStringLiteral("Cannot play [%1]: %2.").arg(path, reason), kPaneOutput);
    }

    HostLogSink* log_;
    std::unique_ptr<QAudioSink> sink_;
    std::unique_ptr<QBuffer> source_;
};

AudioPreviewPlayer::AudioPreviewPlayer(HostLogSink* log) : output_(new Output(log)) {
    thread_.setObjectName(QStringLiteral("preview sound"));
    output_->moveToThread(&thread_);
    // The output goes on its own thread, after its loop has ended.
    QObject::connect(&thread_, &QThread::finished, output_, &QObject::deleteLater);
    thread_.start();
    // The audio system connects to its server at the first play, on the player's thread: a page
    // that never plays (a build from the command line) never opens it.
}

AudioPreviewPlayer::~AudioPreviewPlayer() {
    StopAll();
    thread_.quit();
    thread_.wait();
}

void AudioPreviewPlayer::Play(const QString& path) {
    QMetaObject::invokeMethod(
        output_, [this, path] { output_->Play(path); }, Qt::QueuedConnection);
}

void AudioPreviewPlayer::StopAll() {
    if (QThread::currentThread() == &thread_) {
        output_->Stop();
        return;
    }
    // Waits only for the player's thread, which never waits for anyone.
    QMetaObject::invokeMethod(
        output_, [this] { output_->Stop(); }, Qt::BlockingQueuedConnection);
}

}  // namespace wavetable
