#pragma once
// Helpers of the widget tests: act on the next modal window once it is open, and read colours.

#include <QApplication>
#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QTimer>
#include <QWidget>
#include <functional>

// Runs `accion` on the next modal widget as soon as it is shown (the caller then runs the code
// that opens it). Polls every 5 ms, for at most 5 s.
inline void al_abrirse_el_modal(std::function<void(QWidget *)> accion)
{
    auto *reloj = new QTimer();
    auto *cronometro = new QElapsedTimer();
    cronometro->start();
    QObject::connect(reloj, &QTimer::timeout, [reloj, cronometro, accion] {
        QWidget *modal = QApplication::activeModalWidget();
        if ((modal && modal->isVisible()) || cronometro->elapsed() > 5000) {
            reloj->stop();
            reloj->deleteLater();
            delete cronometro;
            if (modal)
                accion(modal);
        }
    });
    reloj->start(5);
}

// The colour most pixels of the widget's left edge band have (text never reaches it).
inline QColor color_de_fondo(QWidget *w)
{
    const QImage img = w->grab().toImage();
    const int x = 5, y = img.height() / 2;
    return img.pixelColor(x, y);
}
