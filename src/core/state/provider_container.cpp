/*
 * Keeps one node per provider, created on first use and kept for the container's life, holding the
 * provider's builder, its value, and links to the nodes it watches and the nodes that watch it. A
 * read builds the node when needed and records the edge from the reading node. A change (setState,
 * a settled async value, invalidate) disposes the affected nodes depth first, rebuilds at once
 * only those with listeners, and then calls their listeners in sweep order. The destructor
 * disposes every node in reverse creation order.
 */
#include "core/state/provider_container.h"

#include <QCoro/QCoroSignal>

#include <algorithm>
#include <stdexcept>

namespace tavix::state {

using detail::Node;

// Disposers run in reverse registration order when the node is disposed or when its build throws.
void Ref::onDispose(std::function<void()> callback) { m_node.disposers.push_back(std::move(callback)); }

// Cancels this subscription's own listener before taking the other's, and leaves the other empty
// so that its destructor removes nothing.
Subscription &Subscription::operator=(Subscription &&other) noexcept {
    if (this != &other) {
        cancel();
        m_container = other.m_container;
        m_provider = other.m_provider;
        m_id = other.m_id;
        other.m_container = nullptr;
        other.m_id = 0;
    }
    return *this;
}

// An id of 0 marks an empty subscription; the guarded container pointer is null once the container
// is gone, so cancelling then does nothing.
void Subscription::cancel() {
    if (m_container && m_id != 0) {
        m_container->removeListener(m_provider, m_id);
    }
    m_container = nullptr;
    m_id = 0;
}

ProviderContainer::ProviderContainer(QObject *parent) : QObject(parent) {}

ProviderContainer::~ProviderContainer() {
    // Emitted before any disposal, so receivers still read built values; setting the flag
    // afterwards makes settleAsync drop async results that arrive during disposal.
    Q_EMIT aboutToEnd();
    m_destroying = true;
    // Dependents were created after what they depend on: dispose newest first.
    for (auto it = m_creationOrder.rbegin(); it != m_creationOrder.rend(); ++it) {
        dispose(**it);
    }
}

// Creates the node the first time a provider is seen, with the provider's default builder, and
// records its creation order; nodes are never removed from the map.
Node &ProviderContainer::nodeFor(const ProviderBase &provider) {
    auto &slot = m_nodes[&provider];
    if (!slot) {
        slot = std::make_unique<Node>();
        slot->provider = &provider;
        slot->builder = provider.defaultBuilder();
        m_creationOrder.push_back(slot.get());
    }
    return *slot;
}

// A node that was only listened to or overridden, or that was disposed by invalidation, counts as
// not existing.
bool ProviderContainer::exists(const ProviderBase &provider) const {
    auto it = m_nodes.find(&provider);
    return it != m_nodes.end() && it->second->built;
}

void ProviderContainer::setOverride(const ProviderBase &provider, detail::Builder builder) {
    Node &node = nodeFor(provider);
    // Only a built node refuses; after a disposal the builder can be replaced again.
    if (node.built) {
        throw std::logic_error("provider overridden after its first read: " + provider.name().toStdString());
    }
    node.builder = std::move(builder);
}

Node &ProviderContainer::readNode(const ProviderBase &provider, Node *dependent) {
    Node &node = nodeFor(provider);
    // The flag is set only while this node's builder runs, so a builder that watches its own
    // provider, directly or through others, ends here instead of recursing.
    if (node.building) {
        throw std::logic_error("provider depends on itself: " + provider.name().toStdString());
    }
    if (!node.built) {
        build(node);
    }
    // Both edge lists stay free of duplicates, so a builder that watches the same provider twice
    // links it once.
    if (dependent) {
        if (std::find(node.dependents.begin(), node.dependents.end(), dependent) == node.dependents.end()) {
            node.dependents.push_back(dependent);
        }
        if (std::find(dependent->dependencies.begin(), dependent->dependencies.end(), &node) ==
            dependent->dependencies.end()) {
            dependent->dependencies.push_back(&node);
        }
    }
    return node;
}

void ProviderContainer::build(Node &node) {
    node.building = true;
    // Counts builds; settleAsync drops an async result that carries an older generation.
    ++node.generation;
    Ref ref(*this, node);
    try {
        std::shared_ptr<void> value = node.builder(ref, node);
        node.value = std::move(value);
    } catch (...) {
        node.building = false;
        // What it registered while failing is released at once; the next read tries again.
        auto disposers = std::move(node.disposers);
        node.disposers.clear();
        for (auto it = disposers.rbegin(); it != disposers.rend(); ++it) {
            (*it)();
        }
        throw;
    }
    node.building = false;
    node.built = true;
    // An async result that arrived while the builder was still running was held back; it is
    // applied now that the node is built.
    if (node.pendingSettle) {
        auto settle = std::move(node.pendingSettle);
        node.pendingSettle = nullptr;
        settle();
    }
}

void ProviderContainer::dispose(Node &node) {
    if (!node.built) {
        return;
    }
    // Cleared first so that a disposer that reaches this node again returns at the guard above.
    node.built = false;
    auto disposers = std::move(node.disposers);
    node.disposers.clear();
    for (auto it = disposers.rbegin(); it != disposers.rend(); ++it) {
        (*it)();
    }
    // Only the edges to what this node watched are removed; its dependents list is left for
    // invalidateTree, which copied it beforehand.
    for (Node *dependency : node.dependencies) {
        auto &list = dependency->dependents;
        list.erase(std::remove(list.begin(), list.end(), &node), list.end());
    }
    node.dependencies.clear();
    // An async provider keeps its last value so that its next build can show it while reloading.
    if (!node.provider->isAsync()) {
        node.value.reset();
    }
}

void ProviderContainer::invalidateTree(Node &node, std::vector<Node *> &swept) {
    if (!node.built) {
        return;
    }
    // Copied because each dependent's dispose removes itself from this list during the loop.
    // Example: A watched by B and C, with C also watched by B, sweeps A, B, C; the second visit to
    // B returns early.
    const auto dependents = node.dependents;
    dispose(node);
    swept.push_back(&node);
    for (Node *dependent : dependents) {
        invalidateTree(*dependent, swept);
    }
}

void ProviderContainer::invalidate(const ProviderBase &provider) {
    auto it = m_nodes.find(&provider);
    if (it == m_nodes.end()) {
        return;
    }
    changed(*it->second, /*selfChanged=*/false);
}

void ProviderContainer::changed(Node &node, bool selfChanged) {
    std::vector<Node *> swept;
    // Example: setState on A, which B watches and C watches through B, sweeps A, B, C but disposes
    // only B and C.
    if (selfChanged) {
        // The node itself holds its new value; only what depends on it is rebuilt.
        const auto dependents = node.dependents;
        for (Node *dependent : dependents) {
            invalidateTree(*dependent, swept);
        }
        swept.insert(swept.begin(), &node);
    } else {
        invalidateTree(node, swept);
    }
    for (Node *n : swept) {
        // Only listened nodes are rebuilt here; the rest stay unbuilt until read, and a rebuild
        // builds on read any unbuilt node it watches.
        if (!n->listeners.empty() && !n->built) {
            try {
                build(*n);
            } catch (...) {
                // The listener's own read reports the failure.
            }
        }
        // Listeners are told even when the rebuild failed.
        notify(*n);
    }
}

void ProviderContainer::notify(Node &node) {
    // Iterates a copy so callbacks may add or cancel listeners; one cancelled during the loop is
    // skipped, and one added is first called on the next change.
    const auto listeners = node.listeners;
    for (const auto &[id, callback] : listeners) {
        if (node.listeners.count(id)) {
            callback();
        }
    }
    Q_EMIT providerChanged(node.provider);
}

Subscription ProviderContainer::listen(const ProviderBase &provider, std::function<void()> callback) {
    // Listening creates the node but does not build it. Ids start at 1 because Subscription treats
    // 0 as empty.
    Node &node = nodeFor(provider);
    Subscription subscription;
    subscription.m_container = this;
    subscription.m_provider = &provider;
    subscription.m_id = m_nextListenerId++;
    node.listeners.emplace(subscription.m_id, std::move(callback));
    return subscription;
}

void ProviderContainer::removeListener(const ProviderBase *provider, quint64 id) {
    auto it = m_nodes.find(provider);
    if (it != m_nodes.end()) {
        it->second->listeners.erase(id);
    }
}

} // namespace tavix::state
