#include "qt_ui/kit/marco_dialogo_qt.h"

#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/iconos_qt.h"

#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QVBoxLayout>

QLabel *encabezado_de_dialogo(const QString &emoji, const QString &titulo, QWidget *padre)
{
    auto *l = new QLabel(emoji + QStringLiteral("  ") + titulo, padre);
    l->setObjectName(QStringLiteral("encabezado"));
    return l;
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
    const bool primera = !ya_encajado();
    DialogoQueCabe::showEvent(evento);
    QLayout *capa = layout();
    if (!primera || area_del_cuerpo() || !capa || !capa->hasHeightForWidth())
        return;
    // A window's minimum height does not count the extra lines of word-wrapped labels.
    const int alto = std::min(capa->totalHeightForWidth(width()), maximumHeight());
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

    auto *capa = new QVBoxLayout(this);
    capa->setContentsMargins(0, 0, 0, 0);
    capa->setSpacing(0);
    capa->addWidget(encabezado_de_dialogo(emoji, titulo, this));
    auto *cuerpo = new QVBoxLayout();
    capa->addLayout(cuerpo);
    return cuerpo;
}
