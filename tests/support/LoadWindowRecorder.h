#pragma once
// Takes the load-status window's place (LoadWindow) for a test: passes every
// call on to the window it covers (the one registered when it was made, if
// any), then runs the test's reaction. When it goes, the covered window is
// registered again if it still exists.
#include "acquisition/LoadControl.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class LoadWindowRecorder : public LoadStatusWindow {
public:
    LoadWindowRecorder()
        : covered_(LoadWindow.Current()), alive_(dynamic_cast<QObject*>(covered_)), isObject_(alive_ != nullptr) {
        LoadWindow.Register(this);
    }
    ~LoadWindowRecorder() override {
        LoadWindow.Withdraw(this);
        if (Covered()) LoadWindow.Register(covered_);
    }

    std::function<void(const QString& text)> OnStatus;
    std::function<void(const QString& comment, const QString& policy, const QString& domain)> OnError;
    std::function<void(const QString& caption)> OnOffer;
    std::function<void()> OnNormalPointer;

    void ShowStatus(const QString& text) override {
        if (LoadStatusWindow* w = Covered()) w->ShowStatus(text);
        if (OnStatus) OnStatus(text);
    }
    void AddLoadError(const QString& comment, const QString& policy, const QString& domain) override {
        if (LoadStatusWindow* w = Covered()) w->AddLoadError(comment, policy, domain);
        if (OnError) OnError(comment, policy, domain);
    }
    void MarkLastErrorRed() override {
        if (LoadStatusWindow* w = Covered()) w->MarkLastErrorRed();
    }
    void OfferRestore(const QString& caption) override {
        if (LoadStatusWindow* w = Covered()) w->OfferRestore(caption);
        if (OnOffer) OnOffer(caption);
    }
    void HideRestore() override {
        if (LoadStatusWindow* w = Covered()) w->HideRestore();
    }
    void RepaintViewer() override {
        if (LoadStatusWindow* w = Covered()) w->RepaintViewer();
    }
    void NormalPointer() override {
        if (LoadStatusWindow* w = Covered()) w->NormalPointer();
        if (OnNormalPointer) OnNormalPointer();
    }
    bool WaitingForServer(const QString& server, int waitedMs, int limitMs) override {
        LoadStatusWindow* w = Covered();
        return w ? w->WaitingForServer(server, waitedMs, limitMs) : true;
    }

private:
    // A covered window that is a QObject counts only while it exists.
    LoadStatusWindow* Covered() const { return covered_ && (!isObject_ || alive_) ? covered_ : nullptr; }

    LoadStatusWindow* covered_;
    QPointer<QObject> alive_;
    bool isObject_;
};
