#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>
#include <QVariantMap>

class Form1;

// org.mpris.MediaPlayer2.Player: the desktop's media keys and player widget
// press the window's own buttons and move its volume bar. A song cannot be
// paused or skipped; it repeats until stopped, each repeat going back to its
// loop's start (the song's start when it marks none). While it plays it can be
// sought, in its own time, and its tempo set through Rate, its pitch kept.
// OpenUri plays a local file as the window's own lists and PLAY would.
class MprisPlayerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ PlaybackStatus)
    Q_PROPERTY(QString LoopStatus READ LoopStatus WRITE SetLoopStatus)
    Q_PROPERTY(double Rate READ Rate WRITE SetRate)
    Q_PROPERTY(QVariantMap Metadata READ Metadata)
    Q_PROPERTY(double Volume READ Volume WRITE SetVolume)
    Q_PROPERTY(qlonglong Position READ Position)
    Q_PROPERTY(double MinimumRate READ MinimumRate)
    Q_PROPERTY(double MaximumRate READ MaximumRate)
    Q_PROPERTY(bool CanGoNext READ CanGoNext)
    Q_PROPERTY(bool CanGoPrevious READ CanGoPrevious)
    Q_PROPERTY(bool CanPlay READ CanPlay)
    Q_PROPERTY(bool CanPause READ CanPause)
    Q_PROPERTY(bool CanSeek READ CanSeek)
    Q_PROPERTY(bool CanControl READ CanControl)

public:
    MprisPlayerAdaptor(QObject* host, Form1& form);

    QString PlaybackStatus() const;
    QString LoopStatus() const { return QStringLiteral("Track"); }
    void SetLoopStatus(const QString&) {}
    double Rate() const;
    void SetRate(double rate);
    double MinimumRate() const { return 0.5; }
    double MaximumRate() const { return 2.0; }
    QVariantMap Metadata() const;
    double Volume() const;
    void SetVolume(double gain);
    // Within the pass that plays: a repeat going back says Seeked.
    qlonglong Position() const;
    bool CanGoNext() const { return false; }
    bool CanGoPrevious() const { return false; }
    bool CanPlay() const;
    bool CanPause() const { return true; }
    bool CanSeek() const;
    bool CanControl() const { return true; }

public slots:
    void Play();
    void Pause();
    void PlayPause();
    void Stop();
    void Next() {}
    void Previous() {}
    // Relative: below the song's start it lands there; beyond its end it does
    // nothing, as for a player that has no next track.
    void Seek(qlonglong Offset);
    // Ignored for another track than the one chosen, and for a place outside the song.
    void SetPosition(const QDBusObjectPath& TrackId, qlonglong Position);
    void OpenUri(const QString& Uri);

signals:
    void Seeked(qlonglong Position);

private:
    void Later(void (Form1::*click)());
    void SeekTo(qlonglong position);

    Form1& form_;
};
