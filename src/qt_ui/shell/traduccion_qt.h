#pragma once
// Qt's Spanish is Spain's ("fichero", "Nombre de fichero"): the texts of its own file dialogs,
// in Mexican Spanish. Installed after Qt's translation, it answers first for what it knows and
// leaves everything else to that one.

#include <QList>
#include <QTranslator>

class QCoreApplication;
class QLocale;

class TraduccionMexicana : public QTranslator
{
public:
    using QTranslator::QTranslator;
    QString translate(const char *contexto, const char *texto, const char *desambiguacion = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return false; }
};

// Qt's own dialogs (files, colours) in Spanish when Qt's translations are installed, with this
// one over it; returns what it installed.
QList<QTranslator *> instalar_traducciones(QCoreApplication &app, const QLocale &idioma);
