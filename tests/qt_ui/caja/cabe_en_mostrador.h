#pragma once
// Whether a dialog fits a 1024×600 counter screen once fitted to it: the window inside the
// screen, and every visible button whole inside the window.

#include "qt_ui/kit/pantalla_qt.h"

#include <QApplication>
#include <QPushButton>
#include <QRect>
#include <QWidget>
#include <gtest/gtest.h>

static inline void comprobar_que_cabe(QWidget &ventana)
{
    const QRect pantalla(0, 0, 1024, 600);
    ventana.show();
    QApplication::processEvents();
    encajar_en(&ventana, pantalla);
    ventana.move(0, 0);
    QApplication::processEvents();
    EXPECT_LE(ventana.width(), pantalla.width()) << ventana.windowTitle().toStdString();
    EXPECT_LE(ventana.height(), pantalla.height() - ALTO_DEL_MARCO) << ventana.windowTitle().toStdString();
    for (QPushButton *b : ventana.findChildren<QPushButton *>()) {
        if (!b->isVisibleTo(&ventana))
            continue;
        const QRect r(b->mapTo(&ventana, QPoint(0, 0)), b->size());
        EXPECT_TRUE(ventana.rect().contains(r))
            << b->text().toStdString() << " fuera de " << ventana.windowTitle().toStdString();
    }
    ventana.hide();
}
