// The objects of a family of cells, one per pairing id: created on first
// use, kept with C++ ownership (their parent is the family's owner, so QML
// never takes them over), and discarded on invalidation. A discarded
// object is deleted from the event loop, not at once, since invalidation
// may be asked for from inside one of its own signals; its connections to
// the owner are cut off at once.
#pragma once

#include <QObject>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace wendlemark {

template <typename T>
class KeyedObjects {
public:
    using Factory = std::function<std::unique_ptr<T>(const std::string& id)>;

    KeyedObjects(QObject* owner, Factory factory) : owner_(owner), factory_(std::move(factory)) {}
    KeyedObjects(const KeyedObjects&) = delete;
    KeyedObjects& operator=(const KeyedObjects&) = delete;
    ~KeyedObjects() {
        for (auto& [id, object] : objects_)
            delete object;
    }

    // The object of `id`, made by the factory when there is none yet;
    // `created` runs once for each new object.
    // throw what the factory throws (nothing is kept then)
    T& get(const std::string& id, const std::function<void(T&)>& created = {}) {
        if (T* existing = find(id))
            return *existing;
        return adopt(id, factory_(id), created);
    }

    // Keeps `made` as the object of `id`, which must have none yet.
    T& adopt(const std::string& id, std::unique_ptr<T> made,
             const std::function<void(T&)>& created = {}) {
        made->setParent(owner_);
        T* object = made.release();
        objects_.emplace(id, object);
        if (created)
            created(*object);
        return *object;
    }

    T* find(const std::string& id) const {
        const auto it = objects_.find(id);
        return it == objects_.end() ? nullptr : it->second;
    }

    std::vector<std::string> ids() const {
        std::vector<std::string> ids;
        ids.reserve(objects_.size());
        for (const auto& [id, object] : objects_)
            ids.push_back(id);
        return ids;
    }

    // Answers whether there was an object of `id`.
    bool discard(const std::string& id) {
        const auto it = objects_.find(id);
        if (it == objects_.end())
            return false;
        T* object = it->second;
        objects_.erase(it);
        retire(object);
        return true;
    }

    // Answers whether there was any object.
    bool discardAll() {
        std::map<std::string, T*> all = std::exchange(objects_, {});
        for (auto& [id, object] : all)
            retire(object);
        return !all.empty();
    }

private:
    void retire(T* object) {
        QObject::disconnect(object, nullptr, owner_, nullptr);
        object->deleteLater();
    }

    QObject* owner_;
    Factory factory_;
    std::map<std::string, T*> objects_;
};

}  // namespace wendlemark
