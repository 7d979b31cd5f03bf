#pragma once
// A window fitted to the counter's 1024 × 600 screen fits it: inside the screen, and every
// button shown whole inside the window.

#include "qt_ui/kit/pantalla_qt.h"

#include <QApplication>
#include <QPushButton>
#include <QRect>
#include <QScrollArea>
#include <gtest/gtest.h>

inline void comprobar_que_cabe(QWidget *ventana)
{
    const QRect mostrador(0, 0, 1024, 600);
    // The test screen is not the counter's: fit again to 1024 × 600 after the dialog's own fitting.
    ventana->show();
    QApplication::processEvents();
    encajar_en(ventana, mostrador);
    // What showing it on the counter's screen gives: the size it asks for, within the limits.
    ventana->resize(ventana->sizeHint().boundedTo(ventana->maximumSize()).expandedTo(ventana->size()));
    ventana->move(0, 0);
    QApplication::processEvents();
    EXPECT_LE(ventana->width(), mostrador.width());
    EXPECT_LE(ventana->height(), mostrador.height() - ALTO_DEL_MARCO);
    for (QPushButton *b : ventana->findChildren<QPushButton *>()) {
        if (!b->isVisibleTo(ventana) || b->text().isEmpty())
            continue;
        // Inside the window and not cut off by any frame on the way. Inside a scroll area it
        // needs only to be inside the scrolled contents (it is reached by scrolling); from there
        // on the scroll area itself must fit.
        QWidget *pieza = b;
        for (QWidget *w = b->parentWidget(); w; w = w->parentWidget()) {
            auto *area = qobject_cast<QScrollArea *>(w->parentWidget());
            if (area && w == area->viewport()) {
                pieza = area;
                continue;
            }
            if (w == area)
                continue;
            const QRect r(pieza->mapTo(w, QPoint(0, 0)), pieza->size());
            EXPECT_TRUE(w->rect().contains(r))
                << b->text().toStdString() << " en " << r.x() << "," << r.y() << " " << r.width()
                << "x" << r.height() << " dentro de " << w->metaObject()->className() << " "
                << w->width() << "x" << w->height();
            if (w == ventana)
                break;
        }
        EXPECT_GE(b->width(), b->minimumSizeHint().width() / 2) << b->text().toStdString();
        EXPECT_GT(b->height(), 0) << b->text().toStdString();
    }
}
