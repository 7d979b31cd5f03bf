/*
 * Builds the common frame of modal dialogs and, on the first showing, makes room for wrapped
 * labels. armar_marco() puts a header and an empty body in a column and returns the body for the
 * subclass to fill before the dialog is shown. On showing, DialogoQueCabe first fits, scrolls if
 * needed and centres the window; only then is the width final, so the height is measured last.
 */
#include "qt_ui/kit/marco_dialogo_qt.h"

#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/iconos_qt.h"

#include <QLabel>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QLayout>
#include <QPushButton>
#include <QVBoxLayout>

EncabezadoDeDialogo::EncabezadoDeDialogo(const QString &texto, QWidget *padre)
    : QLabel(texto, padre)
{
    setObjectName(QStringLiteral("encabezado"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void EncabezadoDeDialogo::paintEvent(QPaintEvent *evento)
{
    // The base class paints the whole text first; the chip then covers its emoji, which is drawn
    // again on top.
    QLabel::paintEvent(evento);
    // The emoji is the text's first character cluster, when it is not a letter.
    QTextBoundaryFinder grafemas(QTextBoundaryFinder::Grapheme, text());
    // An empty text gives no boundary, so the test on `fin` must come before at(0). For "👤
    // Clientes" `fin` is 2, because that emoji takes two QChars; cutting at 1 would split it.
    const int fin = grafemas.toNextBoundary();
    if (fin <= 0 || text().at(0).isLetterOrNumber() || text().at(0).isSpace())
        return;
    const QString emoji = text().left(fin);
    const QFontMetrics medidas(font());
    const QRect caja = contentsRect();
    // The box starts at the left edge and is centred in height, so it matches the painted emoji
    // only while the text is left-aligned and vertically centred.
    const QRect glifo(caja.left(), caja.top() + (caja.height() - medidas.height()) / 2,
                      medidas.horizontalAdvance(emoji), medidas.height());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 225));
    p.drawRoundedRect(QRectF(glifo).adjusted(-4, -1, 4, 1), 6, 6);
    p.setFont(font());
    // Colour emoji bring their own colours; a plain symbol (⌨) is drawn dark on the chip.
    p.setPen(QColor(TEXTO));
    p.drawText(glifo, Qt::AlignCenter, emoji);
}

QLabel *encabezado_de_dialogo(const QString &emoji, const QString &titulo, QWidget *padre)
{
    return new EncabezadoDeDialogo(emoji + QStringLiteral("  ") + titulo, padre);
}

QLabel *texto_con_rol(const QString &texto, const QString &rol, QWidget *padre, bool envolver)
{
    auto *l = new QLabel(texto, padre);
    l->setObjectName(rol);
    l->setWordWrap(envolver);
    return l;
}

QPushButton *boton_de_dialogo(const QString &texto, const QString &fondo,
                              const QString &color_texto, int alto_minimo, QWidget *padre)
{
    auto *b = new QPushButton(texto, padre);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(alto_minimo);
    b->setStyleSheet(estilo_boton(fondo, color_texto));
    // Enter in a field must not press a button the user did not choose.
    b->setAutoDefault(false);
    return b;
}

void DialogoConMarco::showEvent(QShowEvent *evento)
{
    // Read before the base call, which sets the flag: asked afterwards, no showing would count as
    // the first.
    const bool primera = !ya_encajado();
    DialogoQueCabe::showEvent(evento);
    QLayout *capa = layout();
    // A scrolled body has already been given the greatest height allowed.
    if (!primera || area_del_cuerpo() || !capa || !capa->hasHeightForWidth())
        return;
    // A window's minimum height does not count the extra lines of word-wrapped labels.
    const int alto = std::min(capa->totalHeightForWidth(width()), maximumHeight());
    // If the texts need 360 and the window got 300, both minimum and height become 360, so the
    // user cannot squeeze them later. The window grew downwards from its centred place, hence the
    // second centring.
    if (alto > height()) {
        setMinimumHeight(std::max(minimumHeight(), alto));
        resize(width(), alto);
        if (const auto area = area_disponible(this))
            centrar_en(this, *area);
    }
}

QVBoxLayout *DialogoConMarco::armar_marco(const QString &emoji, const QString &titulo,
                                          int ancho_minimo)
{
    setWindowTitle(titulo);
    poner_icono_ventana(this, emoji);
    setModal(true);
    setMinimumWidth(ancho_minimo);
    setStyleSheet(hoja_de(parentWidget()));

    // The dialog must have no layout yet. Zero margins let the coloured header reach the edges.
    auto *capa = new QVBoxLayout(this);
    capa->setContentsMargins(0, 0, 0, 0);
    capa->setSpacing(0);
    capa->addWidget(encabezado_de_dialogo(emoji, titulo, this));
    auto *cuerpo = new QVBoxLayout();
    // The body has to stay the last item, with only widgets before it: that is how the scrolling
    // code finds the part to move.
    capa->addLayout(cuerpo);
    return cuerpo;
}
