/*
 * Turns a shape and a colour into a PNG file and returns the sheet text that names it.
 * url_de_indicador normalises the colour and looks in its cache; on a miss dibujar paints the
 * picture, which is saved in the folder carpeta provides. Each result is kept, so building a sheet
 * again costs no new drawing.
 */
#include "qt_ui/kit/indicadores_qt.h"

#include <QColor>
#include <QDir>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTemporaryDir>

#include <memory>

namespace {

// The folder is created at the first request and deleted with its pictures when the static object
// is destroyed at exit. If it cannot be created the result is null, and no later call tries again.
QTemporaryDir *carpeta()
{
    static std::unique_ptr<QTemporaryDir> dir = [] {
        auto d = std::make_unique<QTemporaryDir>(QDir::temp().filePath(
            QStringLiteral("velostra-indicadores-XXXXXX")));
        return d->isValid() ? std::move(d) : nullptr;
    }();
    return dir.get();
}

QImage dibujar(Indicador que, const QColor &color)
{
    // Drawn at the size the sheet shows them: 14×14 inside an 18-pixel box, 10×6 arrows.
    const QSize tam = que == Indicador::Palomita ? QSize(14, 14) : QSize(10, 6);
    QImage imagen(tam, QImage::Format_ARGB32_Premultiplied);
    imagen.fill(Qt::transparent);
    QPainter p(&imagen);
    p.setRenderHint(QPainter::Antialiasing);
    if (que == Indicador::Palomita) {
        QPen pluma(color, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pluma);
        QPainterPath trazo;
        trazo.moveTo(2.5, 7.5);
        trazo.lineTo(5.8, 10.8);
        trazo.lineTo(11.5, 3.5);
        p.drawPath(trazo);
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        QPolygonF punta;
        if (que == Indicador::FlechaArriba)
            punta << QPointF(0, 6) << QPointF(10, 6) << QPointF(5, 0);
        else
            punta << QPointF(0, 0) << QPointF(10, 0) << QPointF(5, 6);
        p.drawPolygon(punta);
    }
    return imagen;
}

} // namespace

QString url_de_indicador(Indicador que, const QString &color)
{
    static QHash<QString, QString> hechos;
    const QColor c = QColor::fromString(color.trimmed());
    if (!c.isValid())
        return QString();
    // The key doubles as the file name. name() gives one spelling per colour, so "white" and
    // "#FFFFFF" share an entry: for Palomita both make "0_ffffff".
    const QString clave = QStringLiteral("%1_%2").arg(int(que)).arg(c.name().mid(1));
    if (const auto it = hechos.constFind(clave); it != hechos.constEnd())
        return *it;
    QString url;
    if (QTemporaryDir *dir = carpeta()) {
        const QString ruta = dir->filePath(clave + QStringLiteral(".png"));
        if (dibujar(que, c).save(ruta, "PNG"))
            url = QStringLiteral("url(%1)").arg(QDir::fromNativeSeparators(ruta));
    }
    // A failed drawing is stored too, as an empty text, so it is not attempted again for that key.
    hechos.insert(clave, url);
    return url;
}
