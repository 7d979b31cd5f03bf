#pragma once
// The tax authority's catalogues offered wherever a fiscal regime or an invoice use is chosen
// (customer form, invoice dialog, business data). Only the code is ever stored.

#include <QList>
#include <QPair>
#include <QString>
#include <array>

struct EntradaCatalogoSat
{
    const char *codigo;
    const char *nombre;
};

inline constexpr std::array<EntradaCatalogoSat, 9> REGIMENES_FISCALES{{
    {"601", "General de Ley Personas Morales"},
    {"603", "Personas Morales con Fines no Lucrativos"},
    {"606", "Arrendamiento"},
    {"608", "Demás ingresos"},
    {"612", "Personas Físicas con Actividades Empresariales y Profesionales"},
    {"616", "Sin obligaciones fiscales"},
    {"621", "Incorporación Fiscal"},
    {"625", "Régimen de las Actividades Empresariales con ingresos a través de Plataformas "
            "Tecnológicas"},
    {"626", "Régimen Simplificado de Confianza (RESICO)"},
}};

inline constexpr std::array<EntradaCatalogoSat, 4> USOS_CFDI{{
    {"G01", "Adquisición de mercancías"},
    {"G03", "Gastos en general"},
    {"S01", "Sin efectos fiscales"},
    {"CP01", "Pagos"},
}};

// What a chooser shows and holds for each entry, in catalogue order: ("616 - Sin obligaciones
// fiscales", "616").
template <size_t N>
QList<QPair<QString, QString>>
opciones_de_catalogo(const std::array<EntradaCatalogoSat, N> &catalogo)
{
    QList<QPair<QString, QString>> opciones;
    for (const EntradaCatalogoSat &e : catalogo)
        opciones.append(
            {QString::fromUtf8(e.codigo) + QStringLiteral(" - ") + QString::fromUtf8(e.nombre),
             QString::fromUtf8(e.codigo)});
    return opciones;
}
