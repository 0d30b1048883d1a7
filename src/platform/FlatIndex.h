#pragma once
// The number given to each 64-bit key: one open-addressed table of keys and
// numbers, for tallies over a million rows (the data checks), where a node
// per key would cost a cache miss each.
//
//   FlatIndex index;
//   const int n = index.find(key);              // -1 when not met yet
//   const int m = index.add(key, int(rows.size()));   // its number; next when new

#include <QtGlobal>

#include <vector>

class FlatIndex {
public:
    int find(quint64 key) const {
        if (slots_.empty()) return -1;
        for (size_t i = spread(key) & mask_;; i = (i + 1) & mask_) {
            const Slot& s = slots_[i];
            if (s.number < 0) return -1;
            if (s.key == key) return int(s.number);
        }
    }

    int add(quint64 key, int next) {
        if ((count_ + 1) * 2 > slots_.size()) grow();
        for (size_t i = spread(key) & mask_;; i = (i + 1) & mask_) {
            Slot& s = slots_[i];
            if (s.number < 0) {
                s = {key, next};
                ++count_;
                return next;
            }
            if (s.key == key) return int(s.number);
        }
    }

    size_t size() const { return count_; }

private:
    struct Slot {
        quint64 key = 0;
        qint64 number = -1;
    };

    static quint64 spread(quint64 k) {
        // splitmix64's finaliser: neighbouring keys land far apart.
        k ^= k >> 30;
        k *= 0xbf58476d1ce4e5b9ULL;
        k ^= k >> 27;
        k *= 0x94d049bb133111ebULL;
        return k ^ (k >> 31);
    }

    void grow() {
        std::vector<Slot> old;
        old.swap(slots_);
        slots_.assign(old.empty() ? 1024 : old.size() * 2, Slot());
        mask_ = slots_.size() - 1;
        for (const Slot& s : old)
            if (s.number >= 0)
                for (size_t i = spread(s.key) & mask_;; i = (i + 1) & mask_)
                    if (slots_[i].number < 0) {
                        slots_[i] = s;
                        break;
                    }
    }

    std::vector<Slot> slots_;
    size_t mask_ = 0;
    size_t count_ = 0;
};
