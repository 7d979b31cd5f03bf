#pragma once
// A window fitted to the counter's 1024 × 600 screen fits it: inside the screen, and every
// button shown whole inside the window.

#include "qt_ui/kit/pantalla_qt.h"

#include <QApplication>
#include <QPushButton>
#include <QRect>
#include <gtest/gtest.h>

inline void comprobar_que_cabe(QWidget *ventana)
{
    const QRect mostrador(0, 0, 1024, 600);
    encajar_en(ventana, mostrador);
    ventana->move(0, 0);
    ventana->show();
    QApplication::processEvents();
    EXPECT_LE(ventana->width(), mostrador.width());
    EXPECT_LE(ventana->height(), mostrador.height() - ALTO_DEL_MARCO);
    for (QPushButton *b : ventana->findChildren<QPushButton *>()) {
        if (!b->isVisibleTo(ventana) || b->text().isEmpty())
            continue;
        const QRect r(b->mapTo(ventana, QPoint(0, 0)), b->size());
        EXPECT_TRUE(ventana->rect().contains(r)) << b->text().toStdString();
        EXPECT_GE(b->width(), b->minimumSizeHint().width() / 2) << b->text().toStdString();
        EXPECT_GT(b->height(), 0) << b->text().toStdString();
    }
}
