#pragma once
// The colours a widget shows on screen, read from its own drawing: its ground (the commonest
// colour inside its border) and its ink (the pixel farthest from that ground: text, marks).

#include <QColor>
#include <QHash>
#include <QImage>
#include <QWidget>
#include <cstdlib>

struct ColoresPintados
{
    QColor fondo;
    QColor tinta;
};

inline int distancia(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green())
           + std::abs(a.blue() - b.blue());
}

inline ColoresPintados colores_pintados(QWidget *w, int borde = 4)
{
    const QImage imagen = w->grab().toImage();
    QHash<QRgb, int> cuenta;
    for (int y = borde; y < imagen.height() - borde; ++y)
        for (int x = borde; x < imagen.width() - borde; ++x)
            ++cuenta[imagen.pixel(x, y)];
    QRgb fondo = 0;
    int mas = -1;
    for (auto it = cuenta.cbegin(); it != cuenta.cend(); ++it)
        if (it.value() > mas) {
            mas = it.value();
            fondo = it.key();
        }
    ColoresPintados c{QColor(fondo), QColor(fondo)};
    int lejos = 0;
    for (auto it = cuenta.cbegin(); it != cuenta.cend(); ++it)
        if (const int d = distancia(QColor(it.key()), c.fondo); d > lejos) {
            lejos = d;
            c.tinta = QColor(it.key());
        }
    return c;
}
