#pragma once

#include <QWidget>

#include <functional>

class ElidedText;
class QuendraTextButton;

// The part of a saved path after its last "/" or "\".
QString fileNameOf(const QString& caminho);

// The green chip of a saved file: a check, "Salvo em Downloads · " and the
// file name (cut when too long) and, with an action, a small "Abrir".
class QuendraArquivoSalvo final : public QWidget {
    Q_OBJECT
public:
    QuendraArquivoSalvo(QString caminho, std::function<void()> aoAbrir, QWidget* parent = nullptr);

    void setPath(const QString& caminho);
    void setOnOpen(std::function<void()> aoAbrir);
    const QString& caminho() const { return m_caminho; }
    QString shownText() const;
    QuendraTextButton* openButton() const { return m_abrir; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_caminho;
    ElidedText* m_texto;
    QuendraTextButton* m_abrir;
};
