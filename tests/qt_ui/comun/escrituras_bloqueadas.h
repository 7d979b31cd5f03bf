#pragma once
// Another register holds the shop file's write lock longer than the store waits, while a window
// writes: the table of a wing's writing actions and what every row must show. Each action says
// so in a sentence under its window's title, keeps the window open with what was typed, writes
// nothing and leaves no transaction open; once the lock goes, the same window writes.

#include "comun/candado_ajeno.h"
#include "database/database.h"
#include "qt_ui/comun/modales.h"

#include <QMessageBox>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

inline const QString TEXTO_DE_BASE_OCUPADA = QStringLiteral("La base de datos está ocupada");

// One writing action: the window with its fields filled, the button, what it asks first, the
// title of its failure, the rows it would write ("tabla WHERE …" for COUNT(*)) and what the window
// keeps of what was typed.
struct Escritura
{
    const char *nombre;
    std::function<QWidget *()> abrir;
    std::function<QPushButton *(QWidget *)> boton;
    QStringList preguntas;
    QString titulo;
    QString tabla;
    std::function<bool(QWidget *)> conserva;
};

inline void responder_si(QWidget *w)
{
    if (auto *caja = qobject_cast<QMessageBox *>(w); caja && caja->button(QMessageBox::Yes))
        caja->button(QMessageBox::Yes)->click();
}

// Every row in order, on the shop file at `ruta` whose store is `db`; `contar` counts rows.
inline void comprobar_escrituras(const QList<Escritura> &escrituras, const QString &ruta,
                                 Database &db, const std::function<qint64(const QString &)> &contar)
{
    for (const Escritura &e : escrituras) {
        SCOPED_TRACE(e.nombre);
        std::unique_ptr<QWidget> ventana(e.abrir());
        ventana->show();
        QPushButton *boton = e.boton(ventana.get());
        ASSERT_NE(boton, nullptr);
        const qint64 antes = contar(e.tabla);
        {
            CandadoAjeno candado(ruta);
            VigilanteDeModales vigilante;
            for (const QString &p : e.preguntas)
                vigilante.al_abrirse(p, responder_si);
            boton->click();
            EXPECT_EQ(vigilante.cuantas(e.titulo), 1)
                << vigilante.titulos().join(u'|').toStdString();
            EXPECT_TRUE(vigilante.texto_de(e.titulo).contains(TEXTO_DE_BASE_OCUPADA))
                << vigilante.texto_de(e.titulo).toStdString();
            EXPECT_TRUE(ventana->isVisible());
            EXPECT_TRUE(e.conserva(ventana.get()));
            EXPECT_EQ(contar(e.tabla), antes);
            EXPECT_FALSE(db.conn->en_transaccion());
        }
        VigilanteDeModales vigilante;
        for (const QString &p : e.preguntas)
            vigilante.al_abrirse(p, responder_si);
        boton->click();
        EXPECT_EQ(vigilante.cuantas(e.titulo), 0) << vigilante.texto_de(e.titulo).toStdString();
        EXPECT_EQ(contar(e.tabla), antes + 1);
    }
}
