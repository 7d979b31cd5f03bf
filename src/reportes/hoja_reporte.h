#pragma once
// A report sheet: the drawing of one tall page kept as a list of drawing steps, not as pixels.
// A report of ten thousand rows is a quarter of a million pixels tall; holding it as one raster
// would take about a gigabyte, so every consumer (preview, PDF, printer, crop) paints only the
// band of rows it needs at that moment.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <memory>
#include <vector>

class QPainter;

class HojaReporte
{
public:
    // A white sheet `ancho` by `alto` pixels.
    HojaReporte(int ancho = 1, int alto = 1);
    // A sheet holding an image already drawn (the pages drawn elsewhere, for the preview).
    static HojaReporte de_imagen(const QImage &imagen);

    int ancho() const { return ancho_; }
    int alto() const { return alto_; }

    // Text with its top (ascender line) at `y`, as the report coordinates are given.
    void texto(int x, int y, const QString &texto, const QFont &fuente,
               const QColor &color = Qt::black);
    void linea(int x1, int y1, int x2, int y2, const QColor &color = Qt::black);
    // Filled rectangle covering the pixels from (x1, y1) to (x2, y2), both included.
    void rectangulo(int x1, int y1, int x2, int y2, const QColor &relleno);
    // Outline through the pixels from (x1, y1) to (x2, y2).
    void marco(int x1, int y1, int x2, int y2, const QColor &borde);
    // Pasted with its own alpha over what lies beneath.
    void imagen(int x, int y, const QImage &imagen);

    // Cuts the white below the last row holding ink, keeping `respiro` rows; a sheet without
    // ink stays as it is. A row holds ink when a pixel is darker than 250 in grey.
    void recortar_al_contenido(int respiro = 2);

    // Paints the steps that touch `region` (sheet coordinates) with `pintor`, whose origin is
    // the sheet's top left corner. Nothing is painted for the background.
    void pintar(QPainter &pintor, const QRect &region) const;
    // Rows y0 .. y0 + alto − 1 as an RGB image on white.
    QImage franja(int y0, int alto) const;
    // The whole sheet as one image: meant for sheets of a few pages at most.
    QImage imagen_completa() const { return franja(0, alto_); }

    // Where the pages of a sheet taller than `alto_pagina` begin and end: the first value is 0,
    // the last the sheet's height. Each cut falls on a blank pixel row (never through a line of
    // text) in the lower half of its page, or at the page's end when no such row is there.
    QList<int> cortes_de_pagina(int alto_pagina) const;

private:
    enum class Tipo { Texto, Linea, Rectangulo, Marco, Imagen };
    struct Paso
    {
        Tipo tipo;
        QRect caja; // pixels it may touch
        int fuente = -1;
        QColor color;
        QString texto;
        int imagen = -1;
        QPoint a, b;
    };
    void anadir(Paso paso);
    void ordenar() const;
    int ultima_fila_con_tinta(int desde, int hasta) const;

    int ancho_;
    int alto_;
    std::vector<Paso> pasos_;
    std::vector<QFont> fuentes_;
    std::vector<QImage> imagenes_;
    int alto_maximo_paso_ = 0;
    // Steps ordered by their top, built when first painted.
    mutable std::vector<int> por_arriba_;
    mutable bool ordenado_ = true;
};
