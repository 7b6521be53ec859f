#pragma once

#include <QWidget>

#include <functional>

class AnnouncementList;
class PlainLabel;
class QScrollArea;
class QVBoxLayout;
class RoundIconButton;

// The announcement mural: a panel on the right of the home screen with its
// header and, by the state of the list, a progress ring, a message, or the
// due announcements meant for the user's company, newest first.
class MuralOverlay final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 400;
    // Below this window width the mural takes the whole width.
    static constexpr int kFullWidthBelow = 460;
    static inline const QString kTitle = QStringLiteral("Mural de avisos");
    static inline const QString kCloseTip = QStringLiteral("Fechar mural");
    static inline const QString kSyncFailed = QStringLiteral("Não foi possível sincronizar os avisos.");
    static inline const QString kVazio = QStringLiteral("Nenhum aviso ativo para você.");

    MuralOverlay(QString empresa, std::function<void()> onFechar, AnnouncementList& avisos,
                 QWidget* parent = nullptr);
    ~MuralOverlay() override;

    static int widthFor(int windowWidth);

    const QString& empresa() const { return m_empresa; }
    void setEmpresa(const QString& empresa);
    RoundIconButton* closeButton() const { return m_close; }
    bool isLoading() const;
    // The message shown instead of cards; empty while cards or the ring show.
    QString message() const;
    // The ids of the cards shown, in order.
    QStringList shownIds() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();

    QString m_empresa;
    std::function<void()> m_onFechar;
    AnnouncementList& m_announcements;
    RoundIconButton* m_close;
    QWidget* m_header;
    QVBoxLayout* m_body;
    QWidget* m_content = nullptr;
};
