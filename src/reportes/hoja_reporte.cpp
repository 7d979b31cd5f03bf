/*
 * Records texts, lines, rectangles, frames and images as steps and turns them into pixels only for
 * the rows asked for. Every drawing method builds a step with the box it may touch and passes it
 * to anadir. From those boxes pintar finds the steps that reach a region, and franja paints that
 * region onto white. Cropping and page cuts read the pixels of franja, because a box has margins
 * and may hold no ink. Steps stay in drawing order; a separate index sorted by top serves the
 * search and is rebuilt after additions.
 */
#include "reportes/hoja_reporte.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <numeric>

namespace {
// Grey level as the reports count ink (ITU-R 601 weights).
inline int gris(QRgb p)
{
    return (qRed(p) * 299 + qGreen(p) * 587 + qBlue(p) * 114) / 1000;
}
// Lowest grey that still counts as blank: a very light band of grey 250 or more neither stops a
// page cut nor keeps rows from being cropped.
constexpr int UMBRAL_TINTA = 250;
} // namespace

// Sizes below 1 become 1, so a null image in de_imagen gives a blank sheet of one pixel.
HojaReporte::HojaReporte(int ancho, int alto)
    : ancho_(std::max(1, ancho))
    , alto_(std::max(1, alto))
{}

HojaReporte HojaReporte::de_imagen(const QImage &imagen)
{
    HojaReporte hoja(imagen.width(), imagen.height());
    if (!imagen.isNull())
        hoja.imagen(0, 0, imagen);
    return hoja;
}

void HojaReporte::anadir(Paso paso)
{
    // Comparing with the previous step alone is enough: if no neighbour goes up, the whole list is
    // in order and ordenar can skip the sort.
    if (!pasos_.empty() && paso.caja.top() < pasos_.back().caja.top())
        ordenado_ = false;
    alto_maximo_paso_ = std::max(alto_maximo_paso_, paso.caja.height());
    pasos_.push_back(std::move(paso));
    // An emptied index is how ordenar learns that it must rebuild.
    por_arriba_.clear();
}

void HojaReporte::texto(int x, int y, const QString &texto, const QFont &fuente, const QColor &color)
{
    if (texto.isEmpty())
        return;
    // Steps hold an index into fuentes_, so equal fonts are stored once; the search starts at the
    // latest one added.
    int indice = -1;
    for (int i = int(fuentes_.size()) - 1; i >= 0; --i) {
        if (fuentes_[i] == fuente) {
            indice = i;
            break;
        }
    }
    if (indice < 0) {
        fuentes_.push_back(fuente);
        indice = int(fuentes_.size()) - 1;
    }
    const QFontMetrics fm(fuente);
    // drawText places text by its baseline, so the ascent is added to the top: y 100 with ascent
    // 15 gives 115.
    Paso p{Tipo::Texto, {}, indice, color, texto, -1, QPoint(x, y + fm.ascent()), {}};
    // The ink may reach a little beyond the advance (italics, accents): keep a margin.
    const QRect tinta = fm.boundingRect(texto);
    p.caja = QRect(x + std::min(0, tinta.left()) - 2, y - 2,
                   std::max(fm.horizontalAdvance(texto), tinta.right() + 1) + 6,
                   fm.height() + 4);
    anadir(std::move(p));
}

void HojaReporte::linea(int x1, int y1, int x2, int y2, const QColor &color)
{
    // The box needs sorted corners, but the end points are kept as given, or a line rising to the
    // right would be painted falling.
    Paso p{Tipo::Linea, QRect(QPoint(std::min(x1, x2), std::min(y1, y2)),
                              QPoint(std::max(x1, x2), std::max(y1, y2))),
           -1, color, {}, -1, QPoint(x1, y1), QPoint(x2, y2)};
    anadir(std::move(p));
}

void HojaReporte::rectangulo(int x1, int y1, int x2, int y2, const QColor &relleno)
{
    Paso p{Tipo::Rectangulo, QRect(QPoint(std::min(x1, x2), std::min(y1, y2)),
                                   QPoint(std::max(x1, x2), std::max(y1, y2))),
           -1, relleno, {}, -1, {}, {}};
    anadir(std::move(p));
}

void HojaReporte::marco(int x1, int y1, int x2, int y2, const QColor &borde)
{
    Paso p{Tipo::Marco, QRect(QPoint(std::min(x1, x2), std::min(y1, y2)),
                              QPoint(std::max(x1, x2), std::max(y1, y2))),
           -1, borde, {}, -1, {}, {}};
    anadir(std::move(p));
}

void HojaReporte::imagen(int x, int y, const QImage &imagen)
{
    if (imagen.isNull())
        return;
    imagenes_.push_back(imagen);
    Paso p{Tipo::Imagen, QRect(QPoint(x, y), imagen.size()), -1, {}, {},
           int(imagenes_.size()) - 1, QPoint(x, y), {}};
    anadir(std::move(p));
}

void HojaReporte::ordenar() const
{
    // Equal sizes mean the index is current, since anadir empties it with each new step; a sheet
    // without steps returns here too.
    if (por_arriba_.size() == pasos_.size())
        return;
    por_arriba_.resize(pasos_.size());
    std::iota(por_arriba_.begin(), por_arriba_.end(), 0);
    if (!ordenado_)
        std::stable_sort(por_arriba_.begin(), por_arriba_.end(), [this](int a, int b) {
            return pasos_[a].caja.top() < pasos_[b].caja.top();
        });
}

void HojaReporte::pintar(QPainter &pintor, const QRect &region) const
{
    ordenar();
    // Steps are found by their top: one that starts above the region by more than the tallest
    // step cannot reach into it.
    const int desde = region.top() - alto_maximo_paso_;
    auto it = std::lower_bound(por_arriba_.begin(), por_arriba_.end(), desde,
                               [this](int i, int y) { return pasos_[i].caja.top() < y; });
    // Painting follows the drawing order, so a band drawn under a row stays under it.
    std::vector<int> visibles;
    for (; it != por_arriba_.end() && pasos_[*it].caja.top() <= region.bottom(); ++it) {
        if (pasos_[*it].caja.intersects(region))
            visibles.push_back(*it);
    }
    // The search yields steps by top; their indices are the drawing order, so sorting them
    // restores it.
    std::sort(visibles.begin(), visibles.end());
    pintor.save();
    for (int i : visibles) {
        const Paso &p = pasos_[i];
        switch (p.tipo) {
        case Tipo::Texto:
            pintor.setRenderHint(QPainter::TextAntialiasing, true);
            pintor.setFont(fuentes_[p.fuente]);
            pintor.setPen(p.color);
            pintor.drawText(p.a, p.texto);
            break;
        case Tipo::Linea:
            pintor.setRenderHint(QPainter::Antialiasing, false);
            // A pen of width 0 is cosmetic: one device pixel wide at any scale of the painter.
            pintor.setPen(QPen(p.color, 0));
            pintor.drawLine(p.a, p.b);
            break;
        case Tipo::Rectangulo:
            pintor.setRenderHint(QPainter::Antialiasing, false);
            pintor.fillRect(p.caja, p.color);
            break;
        case Tipo::Marco:
            pintor.setRenderHint(QPainter::Antialiasing, false);
            pintor.setPen(QPen(p.color, 0));
            pintor.setBrush(Qt::NoBrush);
            // drawRect outlines one pixel beyond the given width and height: a box of 10 by 10 is
            // passed as 9 by 9.
            pintor.drawRect(p.caja.adjusted(0, 0, -1, -1));
            break;
        case Tipo::Imagen:
            pintor.drawImage(p.a, imagenes_[p.imagen]);
            break;
        }
    }
    pintor.restore();
}

QImage HojaReporte::franja(int y0, int alto) const
{
    y0 = std::clamp(y0, 0, alto_);
    alto = std::clamp(alto, 0, alto_ - y0);
    // An empty range still gives one white row, so callers always get an image with a scan line.
    QImage img(ancho_, std::max(1, alto), QImage::Format_RGB32);
    img.fill(Qt::white);
    if (alto > 0) {
        QPainter pintor(&img);
        pintor.translate(0, -y0);
        pintar(pintor, QRect(0, y0, ancho_, alto));
    }
    return img;
}

// Scans upwards through rows desde to hasta − 1 and returns a sheet row, or −1 when all are blank.
int HojaReporte::ultima_fila_con_tinta(int desde, int hasta) const
{
    const QImage img = franja(desde, hasta - desde);
    for (int y = img.height() - 1; y >= 0; --y) {
        const auto *fila = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            if (gris(fila[x]) < UMBRAL_TINTA)
                return desde + y;
        }
    }
    return -1;
}

void HojaReporte::recortar_al_contenido(int respiro)
{
    // The lowest box bottom only bounds the ink from below; the exact row comes from the pixels.
    int abajo = -1;
    for (const Paso &p : pasos_)
        abajo = std::max(abajo, std::min(p.caja.bottom(), alto_ - 1));
    if (abajo < 0)
        return;
    // Only the band that can hold the last ink is painted; above it, steps may still reach down.
    int desde = std::max(0, abajo - alto_maximo_paso_ - 4);
    int ultima = -1;
    while (ultima < 0 && desde >= 0) {
        ultima = ultima_fila_con_tinta(desde, abajo + 1);
        if (ultima >= 0 || desde == 0)
            break;
        // Nothing found, perhaps just white drawing: go up another 512 rows until ink or the top
        // is met.
        abajo = desde;
        desde = std::max(0, desde - 512);
    }
    if (ultima < 0)
        return;
    // Last ink on row 499 with respiro 2 gives a height of 502; the sheet never grows.
    alto_ = std::min(alto_, ultima + 1 + respiro);
}

QList<int> HojaReporte::cortes_de_pagina(int alto_pagina) const
{
    QList<int> cortes{0};
    // At least 16 rows per page, so each cut lies beyond the page's start and the loop ends.
    alto_pagina = std::max(16, alto_pagina);
    int inicio = 0;
    while (alto_ - inicio > alto_pagina) {
        const int fin = inicio + alto_pagina;
        const int mitad = inicio + alto_pagina / 2;
        const QImage img = franja(mitad, fin - mitad);
        int corte = fin;
        for (int y = img.height() - 1; y >= 0; --y) {
            const auto *fila = reinterpret_cast<const QRgb *>(img.constScanLine(y));
            bool blanca = true;
            for (int x = 0; x < img.width() && blanca; ++x)
                blanca = gris(fila[x]) >= UMBRAL_TINTA;
            if (blanca) {
                // The blank row closes its page: with mitad 500 and y 480 the next page starts at
                // row 981.
                corte = mitad + y + 1;
                break;
            }
        }
        cortes.append(corte);
        inicio = corte;
    }
    cortes.append(alto_);
    return cortes;
}
