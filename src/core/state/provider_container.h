#pragma once

// The application's state container: named providers, each built on first read, shared by
// every reader of one container, rebuilt when a provider it watches changes (its old value is
// disposed exactly once), invalidated on demand, and overridable for tests.
//
//   inline const tavix::state::Provider<int> answerProvider{"answer", [](Ref &) { return 42; }};
//   container.read(answerProvider);
//
// Plain providers hold a value (usually a std::shared_ptr to a service); state providers hold a
// value that callers replace with setState(); async providers run a coroutine and expose an
// AsyncValue (loading, error, value, and the previous value while reloading).

#include "core/state/async_value.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>

#include <coroutine>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace tavix::state {

class ProviderContainer;
class Ref;

namespace detail {
struct Node;
using Builder = std::function<std::shared_ptr<void>(Ref &, Node &)>;
} // namespace detail

class ProviderBase {
public:
    explicit ProviderBase(QString name) : m_name(std::move(name)) {}
    ProviderBase(const ProviderBase &) = delete;
    ProviderBase &operator=(const ProviderBase &) = delete;
    virtual ~ProviderBase() = default;

    const QString &name() const { return m_name; }

protected:
    friend class ProviderContainer;
    virtual detail::Builder defaultBuilder() const = 0;
    virtual bool isAsync() const { return false; }

private:
    QString m_name;
};

// A provider whose value is built by a function of the other providers it watches.
template <typename T> class Provider : public ProviderBase {
public:
    using Build = std::function<T(Ref &)>;
    Provider(QString name, Build build) : ProviderBase(std::move(name)), m_build(std::move(build)) {}

    static detail::Builder wrap(Build build) {
        return [build = std::move(build)](Ref &ref, detail::Node &) -> std::shared_ptr<void> {
            return std::make_shared<T>(build(ref));
        };
    }

protected:
    detail::Builder defaultBuilder() const override { return wrap(m_build); }

private:
    Build m_build;
};

// A provider whose value callers replace with ProviderContainer::setState().
template <typename T> class StateProvider : public Provider<T> {
public:
    using Provider<T>::Provider;
};

// A provider built by a coroutine; readers see its AsyncValue<T>.
template <typename T> class AsyncProvider : public ProviderBase {
public:
    using Build = std::function<QCoro::Task<T>(Ref &)>;
    AsyncProvider(QString name, Build build) : ProviderBase(std::move(name)), m_build(std::move(build)) {}

    static detail::Builder wrap(Build build);

protected:
    detail::Builder defaultBuilder() const override { return wrap(m_build); }
    bool isAsync() const override { return true; }

private:
    Build m_build;
};

// What a provider's build function sees: the container, the providers it depends on, and the
// place to register what must happen when its value is disposed.
class Ref {
public:
    // Reads another provider and rebuilds this one whenever that one changes.
    template <typename T> const T &watch(const Provider<T> &provider);
    template <typename T> const AsyncValue<T> &watch(const AsyncProvider<T> &provider);
    // Reads another provider without depending on it.
    template <typename T> const T &read(const Provider<T> &provider);
    template <typename T> const AsyncValue<T> &read(const AsyncProvider<T> &provider);
    // Runs when the value being built is disposed (rebuild, invalidation, container end).
    void onDispose(std::function<void()> callback);

    ProviderContainer &container() { return m_container; }

private:
    friend class ProviderContainer;
    Ref(ProviderContainer &container, detail::Node &node) : m_container(container), m_node(node) {}
    ProviderContainer &m_container;
    detail::Node &m_node;
};

namespace detail {
struct Node {
    const ProviderBase *provider = nullptr;
    Builder builder;
    std::shared_ptr<void> value;
    bool built = false;
    bool building = false;
    quint64 generation = 0;
    std::vector<Node *> dependencies;
    std::vector<Node *> dependents;
    std::vector<std::function<void()>> disposers;
    std::map<quint64, std::function<void()>> listeners;
    // An async build that finished before its build function returned, applied right after.
    std::function<void()> pendingSettle;
};
} // namespace detail

// Removes its listener when destroyed.
class Subscription {
public:
    Subscription() = default;
    Subscription(Subscription &&other) noexcept { *this = std::move(other); }
    Subscription &operator=(Subscription &&other) noexcept;
    Subscription(const Subscription &) = delete;
    Subscription &operator=(const Subscription &) = delete;
    ~Subscription() { cancel(); }
    void cancel();

private:
    friend class ProviderContainer;
    QPointer<ProviderContainer> m_container;
    const ProviderBase *m_provider = nullptr;
    quint64 m_id = 0;
};

class ProviderContainer : public QObject {
    Q_OBJECT
public:
    explicit ProviderContainer(QObject *parent = nullptr);
    ~ProviderContainer() override;

    template <typename T> const T &read(const Provider<T> &provider) {
        return *static_cast<const T *>(readNode(provider, nullptr).value.get());
    }
    template <typename T> const AsyncValue<T> &read(const AsyncProvider<T> &provider) {
        return *static_cast<const AsyncValue<T> *>(readNode(provider, nullptr).value.get());
    }

    // Awaits an async provider's value (building it if needed); rethrows its error.
    template <typename T> QCoro::Task<T> future(const AsyncProvider<T> &provider);

    // Replaces a state provider's value; its dependents rebuild and its listeners are told.
    template <typename T> void setState(const StateProvider<T> &provider, T value) {
        detail::Node &node = readNode(provider, nullptr);
        node.value = std::make_shared<T>(std::move(value));
        ++node.generation;
        changed(node, /*selfChanged=*/true);
    }

    // Test and start-up overrides; only before the provider's first read.
    template <typename T> void overrideWith(const Provider<T> &provider, typename Provider<T>::Build build) {
        setOverride(provider, Provider<T>::wrap(std::move(build)));
    }
    template <typename T> void overrideWithValue(const Provider<T> &provider, T value) {
        setOverride(provider, Provider<T>::wrap([value = std::move(value)](Ref &) { return value; }));
    }
    template <typename T>
    void overrideWith(const AsyncProvider<T> &provider, typename AsyncProvider<T>::Build build) {
        setOverride(provider, AsyncProvider<T>::wrap(std::move(build)));
    }

    // Disposes the provider's value; it is built again on the next read (at once when listened to).
    void invalidate(const ProviderBase &provider);
    bool exists(const ProviderBase &provider) const;

    // Calls `callback` after each change of the provider's value; stops when the subscription ends.
    Subscription listen(const ProviderBase &provider, std::function<void()> callback);

Q_SIGNALS:
    void providerChanged(const tavix::state::ProviderBase *provider);
    // Emitted first when the container is destroyed, while every provider still holds its value:
    // work that reads the container stops here.
    void aboutToEnd();

private:
    friend class Ref;
    template <typename T> friend class AsyncProvider;
    friend class Subscription;

    detail::Node &nodeFor(const ProviderBase &provider);
    detail::Node &readNode(const ProviderBase &provider, detail::Node *dependent);
    void build(detail::Node &node);
    void dispose(detail::Node &node);
    void invalidateTree(detail::Node &node, std::vector<detail::Node *> &swept);
    void changed(detail::Node &node, bool selfChanged);
    void notify(detail::Node &node);
    void setOverride(const ProviderBase &provider, detail::Builder builder);
    void removeListener(const ProviderBase *provider, quint64 id);
    template <typename T> void settleAsync(const ProviderBase *provider, quint64 generation, AsyncValue<T> value);

    std::map<const ProviderBase *, std::unique_ptr<detail::Node>> m_nodes;
    std::vector<detail::Node *> m_creationOrder;
    quint64 m_nextListenerId = 1;
    bool m_destroying = false;
};

// ---- templates -------------------------------------------------------------------------------

template <typename T> const T &Ref::watch(const Provider<T> &provider) {
    return *static_cast<const T *>(m_container.readNode(provider, &m_node).value.get());
}
template <typename T> const AsyncValue<T> &Ref::watch(const AsyncProvider<T> &provider) {
    return *static_cast<const AsyncValue<T> *>(m_container.readNode(provider, &m_node).value.get());
}
template <typename T> const T &Ref::read(const Provider<T> &provider) { return m_container.read(provider); }
template <typename T> const AsyncValue<T> &Ref::read(const AsyncProvider<T> &provider) {
    return m_container.read(provider);
}

namespace detail {
// Resumes the awaiting coroutine once, from the event loop, after the container's next change
// (or its destruction). A queued signal connection (QCoro's signal awaiter) would be resumed
// again by each further change already posted, after its coroutine has moved on or ended.
class NextChange {
public:
    explicit NextChange(ProviderContainer *container) : m_container(container) {}
    // Copied (by the coroutine machinery) only before it suspends: a copy starts unconnected.
    NextChange(const NextChange &other) : m_container(other.m_container) {}
    NextChange &operator=(const NextChange &) = delete;
    ~NextChange() { disconnect(); }

    bool await_ready() const noexcept { return m_container.isNull(); }
    void await_suspend(std::coroutine_handle<> awaiting) {
        m_context = std::make_unique<QObject>();
        QObject *context = m_context.get();
        auto wake = [this, context, awaiting] {
            disconnect();
            QMetaObject::invokeMethod(context, [awaiting] { awaiting.resume(); }, Qt::QueuedConnection);
        };
        m_changed = QObject::connect(m_container.data(), &ProviderContainer::providerChanged, context, wake);
        m_destroyed = QObject::connect(m_container.data(), &QObject::destroyed, context, wake);
    }
    void await_resume() const noexcept {}

private:
    void disconnect() {
        QObject::disconnect(m_changed);
        QObject::disconnect(m_destroyed);
    }

    QPointer<ProviderContainer> m_container;
    std::unique_ptr<QObject> m_context;
    QMetaObject::Connection m_changed;
    QMetaObject::Connection m_destroyed;
};

template <typename T>
QCoro::Task<> runAsyncBuild(QPointer<ProviderContainer> container, QCoro::Task<T> task,
                            std::function<void(ProviderContainer &, AsyncValue<T>)> settle) {
    std::optional<AsyncValue<T>> result;
    try {
        result = AsyncValue<T>::data(co_await std::move(task));
    } catch (...) {
        result = AsyncValue<T>::failure(std::current_exception());
    }
    if (container) {
        settle(*container, std::move(*result));
    }
}
} // namespace detail

template <typename T> detail::Builder AsyncProvider<T>::wrap(Build build) {
    return [build = std::move(build)](Ref &ref, detail::Node &node) -> std::shared_ptr<void> {
        std::optional<T> previous;
        if (node.value) {
            previous = static_cast<const AsyncValue<T> *>(node.value.get())->value();
        }
        auto state = std::make_shared<AsyncValue<T>>(AsyncValue<T>::loading(std::move(previous)));
        const ProviderBase *provider = node.provider;
        const quint64 generation = node.generation;
        QPointer<ProviderContainer> container(&ref.container());
        QCoro::Task<T> task = build(ref);
        // Started now, finished later on this thread; a stale result (older generation) is dropped.
        detail::runAsyncBuild<T>(container, std::move(task),
                                 [provider, generation](ProviderContainer &c, AsyncValue<T> v) {
                                     c.settleAsync<T>(provider, generation, std::move(v));
                                 });
        return state;
    };
}

template <typename T>
void ProviderContainer::settleAsync(const ProviderBase *provider, quint64 generation, AsyncValue<T> value) {
    auto it = m_nodes.find(provider);
    if (m_destroying || it == m_nodes.end()) {
        return;
    }
    detail::Node &node = *it->second;
    if (node.generation != generation) {
        return;
    }
    if (node.building) {
        node.pendingSettle = [this, provider, generation, value = std::move(value)]() mutable {
            settleAsync<T>(provider, generation, std::move(value));
        };
        return;
    }
    if (!node.built) {
        return;
    }
    std::optional<T> previous = static_cast<const AsyncValue<T> *>(node.value.get())->value();
    if (value.hasError()) {
        value = AsyncValue<T>::failure(value.error(), std::move(previous));
    }
    node.value = std::make_shared<AsyncValue<T>>(std::move(value));
    changed(node, /*selfChanged=*/true);
}

template <typename T> QCoro::Task<T> ProviderContainer::future(const AsyncProvider<T> &provider) {
    QPointer<ProviderContainer> self(this);
    for (;;) {
        if (!self) {
            throw std::runtime_error("provider container destroyed");
        }
        const AsyncValue<T> &state = read(provider);
        if (state.hasData()) {
            co_return *state.value();
        }
        if (state.hasError()) {
            std::rethrow_exception(state.error());
        }
        detail::NextChange change(this);
        co_await change;
    }
}

} // namespace tavix::state
