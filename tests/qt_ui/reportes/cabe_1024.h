#pragma once
// A window fitted to the counter's smallest screen (1024×600) lies inside it, with every visible
// button inside the window.
#include "qt_ui/kit/pantalla_qt.h"

#include <QApplication>
#include <QPushButton>
#include <gtest/gtest.h>

static inline void comprobar_que_cabe(QWidget *ventana)
{
    const QRect pantalla(0, 0, 1024, 600);
    encajar_en(ventana, pantalla);
    ventana->move(0, 0);
    ventana->show();
    QApplication::processEvents();
    EXPECT_TRUE(pantalla.contains(ventana->geometry()))
        << ventana->windowTitle().toStdString() << " " << ventana->width() << "x" << ventana->height();
    for (QPushButton *b : ventana->findChildren<QPushButton *>()) {
        if (!b->isVisibleTo(ventana))
            continue;
        const QRect r(b->mapTo(ventana, QPoint(0, 0)), b->size());
        EXPECT_TRUE(ventana->rect().contains(r)) << b->text().toStdString();
    }
}
