// The pattern matcher: a pattern is compiled in two passes (size, then emit)
// into a program of nodes, each an opcode, a relative link to the next node and
// an operand; a search walks the program by recursive greedy backtracking.
#include "support/pattern_matcher.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace tarvik {

namespace {

// Node opcodes. A node is 1 byte opcode, 4 bytes signed offset to the next
// node (0: none), then the operand.
enum : std::uint8_t {
    END = 0,      // no operand: the end of the program
    BOL = 1,      // no operand: matches at the start of the subject
    EOL = 2,      // no operand: matches at the end of the subject
    ANY = 3,      // no operand: any one character
    ANYOF = 4,    // zero-terminated set: one character of the set
    ANYBUT = 5,   // zero-terminated set: one character not in the set
    BRANCH = 6,   // node: try this alternative, else the next BRANCH
    BACK = 7,     // no operand: the link points backwards (loops)
    EXACTLY = 8,  // zero-terminated string: that literal text
    NOTHING = 9,  // no operand: matches the empty text
    STAR = 10,    // simple node: the operand zero or more times
    PLUS = 11,    // simple node: the operand one or more times
    OPEN = 20,    // OPEN + n: start of group n
    CLOSE = 30,   // CLOSE + n: end of group n
};

constexpr std::size_t kHeader = 5;
// The record of the choice positions already tried is kept up to this size
// (16 MB); a larger search goes without it.
constexpr std::size_t kMaxVisitedBits = std::size_t{1} << 27;
constexpr std::size_t kDummy = static_cast<std::size_t>(-1);

// Flags that the compiler passes up from atoms to pieces to branches.
constexpr int WORST = 0;     // nothing known
constexpr int HASWIDTH = 1;  // never matches the empty text
constexpr int SIMPLE = 2;    // one character: may be the operand of STAR/PLUS
constexpr int SPSTART = 4;   // starts with * or ?

constexpr std::string_view kMeta = "^$.[()|?*+\\";

bool isRepeat(char c) {
    return c == '*' || c == '+' || c == '?';
}

struct CompileFailure {
    CPatternMatcher::Error error;
};

std::int32_t readLink(const std::vector<std::uint8_t>& program, std::size_t p) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        v |= static_cast<std::uint32_t>(program[p + 1 + i]) << (8 * i);
    }
    return static_cast<std::int32_t>(v);
}

void writeLink(std::vector<std::uint8_t>& program, std::size_t p, std::int32_t link) {
    const auto v = static_cast<std::uint32_t>(link);
    for (int i = 0; i < 4; ++i) {
        program[p + 1 + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

}  // namespace

// ---- Compiler -------------------------------------------------------------

bool CPatternMatcher::Compile(const char* pattern) {
    if (pattern == nullptr) {
        m_program.clear();
        clearMatch();
        m_error = Error::NoPattern;
        return false;
    }
    return Compile(std::string_view(pattern));
}

bool CPatternMatcher::Compile(std::string_view pattern) {
    m_program.clear();
    m_cStart.reset();
    m_bAnchored = false;
    m_strMust.clear();
    clearMatch();
    m_strPattern.assign(pattern.substr(0, pattern.find('\0')));

    int flags = 0;
    try {
        // First pass: the size of the program, and every syntax error.
        m_bSizing = true;
        m_nSize = 0;
        m_nParse = 0;
        m_nGroups = 1;
        reg(false, flags);

        // Second pass: emit.
        m_bSizing = false;
        m_program.reserve(m_nSize);
        m_nParse = 0;
        m_nGroups = 1;
        reg(false, flags);
    } catch (const CompileFailure& failure) {
        m_program.clear();
        m_error = failure.error;
        return false;
    }

    // Search aids, from the one top-level alternative when there is only one.
    const std::size_t first = 0;  // the first BRANCH
    const auto afterFirst = regnext(first);
    if (afterFirst && op(*afterFirst) == END) {
        std::size_t scan = operand(first);
        if (op(scan) == EXACTLY) {
            m_cStart = literal(scan)[0];
        } else if (op(scan) == BOL) {
            m_bAnchored = true;
        }
        // The longest literal on the top-level chain: every match passes each of
        // them. Worth it only when the pattern is more than one literal; on a tie
        // the later one, since the first character is checked separately.
        const bool onlyLiteral = op(scan) == EXACTLY && regnext(scan) && op(*regnext(scan)) == END;
        if (!onlyLiteral) {
            std::string_view longest;
            for (std::optional<std::size_t> s = scan; s; s = regnext(*s)) {
                if (op(*s) == EXACTLY && literal(*s).size() >= longest.size()) {
                    longest = literal(*s);
                }
            }
            m_strMust.assign(longest);
        }
    }
    indexChoices();
    m_error = Error::None;
    return true;
}

// regexp: one or more branches separated by "|", as the whole pattern or inside
// a group. The group's OPEN node (or the first BRANCH) is returned.
std::size_t CPatternMatcher::reg(bool paren, int& flags) {
    flags = HASWIDTH;  // tentatively

    std::size_t ret = kDummy;
    int parno = 0;
    if (paren) {
        if (m_nGroups > kMaxGroups) {
            throw CompileFailure{Error::TooManyGroups};
        }
        parno = m_nGroups++;
        ret = regnode(static_cast<std::uint8_t>(OPEN + parno));
    }

    int branchFlags = 0;
    std::size_t br = regbranch(branchFlags);
    if (paren) {
        regtail(ret, br);  // OPEN -> first branch
    } else {
        ret = br;
    }
    if (!(branchFlags & HASWIDTH)) {
        flags &= ~HASWIDTH;
    }
    flags |= branchFlags & SPSTART;
    // Each new BRANCH is linked from the one before it directly, so that a
    // pattern of many alternatives compiles in linear time.
    std::size_t lastBranch = br;
    while (peek() == '|') {
        ++m_nParse;
        br = regbranch(branchFlags);
        regtail(lastBranch, br);  // BRANCH -> BRANCH
        lastBranch = br;
        if (!(branchFlags & HASWIDTH)) {
            flags &= ~HASWIDTH;
        }
        flags |= branchFlags & SPSTART;
    }

    // The closing node, and every branch's tail hooked to it.
    const std::size_t ender = regnode(static_cast<std::uint8_t>(paren ? CLOSE + parno : END));
    regtail(lastBranch, ender);
    if (!m_bSizing) {
        for (std::optional<std::size_t> b = ret; b; b = regnext(*b)) {
            regoptail(*b, ender);
        }
    }

    if (paren) {
        if (peek() != ')') {
            throw CompileFailure{Error::UnmatchedParentheses};
        }
        ++m_nParse;
    } else if (m_nParse < m_strPattern.size()) {
        throw CompileFailure{peek() == ')' ? Error::UnmatchedParentheses : Error::JunkAtEnd};
    }
    return ret;
}

// One alternative: a sequence of pieces, as a BRANCH node whose operand is the
// chain of pieces.
std::size_t CPatternMatcher::regbranch(int& flags) {
    flags = WORST;
    const std::size_t ret = regnode(BRANCH);
    std::size_t chain = kDummy;
    bool first = true;
    while (m_nParse < m_strPattern.size() && peek() != '|' && peek() != ')') {
        int pieceFlags = 0;
        const std::size_t latest = regpiece(pieceFlags);
        flags |= pieceFlags & HASWIDTH;
        if (first) {
            flags |= pieceFlags & SPSTART;
        } else {
            regtail(chain, latest);
        }
        chain = latest;
        first = false;
    }
    if (first) {
        regnode(NOTHING);  // an empty alternative
    }
    return ret;
}

// An atom optionally followed by "*", "+" or "?". A simple atom (one character)
// under "*" or "+" becomes a STAR/PLUS node that counts its repetitions; any
// other atom is built of branches that loop back:
//   x*  as  (x&|)   x+  as  x(&|)   x?  as  (x|)     where & means "x again".
std::size_t CPatternMatcher::regpiece(int& flags) {
    int atomFlags = 0;
    const std::size_t ret = regatom(atomFlags);
    const char c = peek();
    if (!isRepeat(c)) {
        flags = atomFlags;
        return ret;
    }
    if (!(atomFlags & HASWIDTH) && c != '?') {
        throw CompileFailure{Error::EmptyOperand};
    }
    flags = c != '+' ? (WORST | SPSTART) : (WORST | HASWIDTH);

    if (c == '*' && (atomFlags & SIMPLE)) {
        reginsert(STAR, ret);
    } else if (c == '*') {
        reginsert(BRANCH, ret);          // either x
        regoptail(ret, regnode(BACK));   // and loop
        regoptail(ret, ret);             // back
        regtail(ret, regnode(BRANCH));   // or
        regtail(ret, regnode(NOTHING));  // null
    } else if (c == '+' && (atomFlags & SIMPLE)) {
        reginsert(PLUS, ret);
    } else if (c == '+') {
        const std::size_t next = regnode(BRANCH);  // either
        regtail(ret, next);
        regtail(regnode(BACK), ret);     // loop back
        regtail(next, regnode(BRANCH));  // or
        regtail(ret, regnode(NOTHING));  // null
    } else {
        reginsert(BRANCH, ret);                     // either x
        regtail(ret, regnode(BRANCH));              // or
        const std::size_t next = regnode(NOTHING);  // null
        regtail(ret, next);
        regoptail(ret, next);
    }
    ++m_nParse;
    if (isRepeat(peek())) {
        throw CompileFailure{Error::NestedRepetition};
    }
    return ret;
}

// The lowest level: a literal run, ".", "^", "$", a set, an escaped character
// or a group. A literal run followed by a repetition operator leaves its last
// character to the operator.
std::size_t CPatternMatcher::regatom(int& flags) {
    flags = WORST;
    const char c = m_strPattern[m_nParse++];
    std::size_t ret = kDummy;
    switch (c) {
        case '^':
            ret = regnode(BOL);
            break;
        case '$':
            ret = regnode(EOL);
            break;
        case '.':
            ret = regnode(ANY);
            flags |= HASWIDTH | SIMPLE;
            break;
        case '[': {
            if (peek() == '^') {
                ret = regnode(ANYBUT);
                ++m_nParse;
            } else {
                ret = regnode(ANYOF);
            }
            if (peek() == ']' || peek() == '-') {
                regc(static_cast<std::uint8_t>(m_strPattern[m_nParse++]));
            }
            while (m_nParse < m_strPattern.size() && peek() != ']') {
                if (peek() == '-') {
                    ++m_nParse;
                    if (peek() == ']' || m_nParse >= m_strPattern.size()) {
                        regc('-');
                    } else {
                        // The range's first character is already in the set.
                        int from = static_cast<unsigned char>(m_strPattern[m_nParse - 2]) + 1;
                        const int to = static_cast<unsigned char>(m_strPattern[m_nParse]);
                        if (from > to + 1) {
                            throw CompileFailure{Error::InvalidRange};
                        }
                        for (; from <= to; ++from) {
                            regc(static_cast<std::uint8_t>(from));
                        }
                        ++m_nParse;
                    }
                } else {
                    regc(static_cast<std::uint8_t>(m_strPattern[m_nParse++]));
                }
            }
            regc('\0');
            if (peek() != ']') {
                throw CompileFailure{Error::UnmatchedBracket};
            }
            ++m_nParse;
            flags |= HASWIDTH | SIMPLE;
            break;
        }
        case '(': {
            int groupFlags = 0;
            ret = reg(true, groupFlags);
            flags |= groupFlags & (HASWIDTH | SPSTART);
            break;
        }
        case '|':
        case ')':
            // regbranch stops at these; reaching them here means the grammar is broken.
            throw CompileFailure{Error::UnmatchedParentheses};
        case '?':
        case '+':
        case '*':
            throw CompileFailure{Error::RepetitionFollowsNothing};
        case '\\':
            if (m_nParse >= m_strPattern.size()) {
                throw CompileFailure{Error::TrailingBackslash};
            }
            ret = regnode(EXACTLY);
            regc(static_cast<std::uint8_t>(m_strPattern[m_nParse++]));
            regc('\0');
            flags |= HASWIDTH | SIMPLE;
            break;
        default: {
            --m_nParse;
            const std::string_view rest = std::string_view(m_strPattern).substr(m_nParse);
            std::size_t len = std::min(rest.find_first_of(kMeta), rest.size());
            if (len < rest.size() && len > 1 && isRepeat(rest[len])) {
                --len;  // leave the last character to the operator
            }
            flags |= HASWIDTH;
            if (len == 1) {
                flags |= SIMPLE;
            }
            ret = regnode(EXACTLY);
            for (std::size_t i = 0; i < len; ++i) {
                regc(static_cast<std::uint8_t>(m_strPattern[m_nParse++]));
            }
            regc('\0');
            break;
        }
    }
    return ret;
}

std::size_t CPatternMatcher::regnode(std::uint8_t code) {
    if (m_bSizing) {
        m_nSize += kHeader;
        return kDummy;
    }
    const std::size_t p = m_program.size();
    m_program.push_back(code);
    m_program.insert(m_program.end(), 4, 0);
    return p;
}

void CPatternMatcher::regc(std::uint8_t b) {
    if (m_bSizing) {
        ++m_nSize;
        return;
    }
    m_program.push_back(b);
}

// Inserts a node in front of `operand` (the last atom emitted, which nothing
// links to yet); links are relative, so the moved nodes stay intact.
void CPatternMatcher::reginsert(std::uint8_t code, std::size_t at) {
    if (m_bSizing) {
        m_nSize += kHeader;
        return;
    }
    const std::uint8_t node[kHeader] = {code, 0, 0, 0, 0};
    m_program.insert(m_program.begin() + static_cast<std::ptrdiff_t>(at), node, node + kHeader);
}

// Links the last node of the chain that starts at `p` to `val`.
void CPatternMatcher::regtail(std::size_t p, std::size_t val) {
    if (m_bSizing || p == kDummy) {
        return;
    }
    std::size_t scan = p;
    for (auto next = regnext(scan); next; next = regnext(scan)) {
        scan = *next;
    }
    writeLink(m_program, scan,
              static_cast<std::int32_t>(static_cast<std::ptrdiff_t>(val) - static_cast<std::ptrdiff_t>(scan)));
}

// regtail on the operand of a BRANCH; nothing for any other node.
void CPatternMatcher::regoptail(std::size_t p, std::size_t val) {
    if (m_bSizing || p == kDummy || op(p) != BRANCH) {
        return;
    }
    regtail(operand(p), val);
}

std::optional<std::size_t> CPatternMatcher::regnext(std::size_t p) const {
    const std::int32_t link = readLink(m_program, p);
    if (link == 0) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(static_cast<std::ptrdiff_t>(p) + link);
}

std::string_view CPatternMatcher::literal(std::size_t p) const {
    const char* text = reinterpret_cast<const char*>(m_program.data() + operand(p));
    return std::string_view(text, std::strlen(text));
}

// ---- Matcher --------------------------------------------------------------

std::ptrdiff_t CPatternMatcher::Search(const char* subject) {
    if (subject == nullptr) {
        clearMatch();
        m_error = Error::NoSubject;
        return -1;
    }
    return Search(std::string_view(subject));
}

std::ptrdiff_t CPatternMatcher::Search(std::string_view subject) {
    clearMatch();
    if (m_program.empty()) {
        m_error = Error::NoPattern;
        return -1;
    }
    m_error = Error::None;
    m_subject = subject.substr(0, subject.find('\0'));
    m_nSteps = 0;
    const std::size_t bits = m_nChoices * (m_subject.size() + 1);
    m_visited.clear();
    if (m_nChoices > 0 && bits / m_nChoices == m_subject.size() + 1 && bits <= kMaxVisitedBits) {
        m_visited.assign((bits + 63) / 64, 0);
    }

    std::ptrdiff_t found = -1;
    if (!m_strMust.empty() && m_subject.find(m_strMust) == std::string_view::npos) {
        found = -1;
    } else if (m_bAnchored) {
        if (regtry(0)) {
            found = 0;
        }
    } else if (m_cStart) {
        for (std::size_t s = m_subject.find(*m_cStart); s != std::string_view::npos && m_error == Error::None;
             s = m_subject.find(*m_cStart, s + 1)) {
            if (regtry(s)) {
                found = static_cast<std::ptrdiff_t>(s);
                break;
            }
        }
    } else {
        for (std::size_t s = 0; s <= m_subject.size() && m_error == Error::None; ++s) {
            if (regtry(s)) {
                found = static_cast<std::ptrdiff_t>(s);
                break;
            }
        }
    }

    if (found >= 0) {
        m_bMatched = true;
        m_nMatchStart = m_startp[0];
        m_aGroupStart = m_startp;
        m_aGroupEnd = m_endp;
        m_strMatched.assign(
            m_subject.substr(static_cast<std::size_t>(m_startp[0]), static_cast<std::size_t>(m_endp[0] - m_startp[0])));
    }
    m_subject = {};
    m_visited.clear();
    m_choices.clear();
    m_trail.clear();
    if (found < 0 && IsTooComplex(m_error)) {
        return kTooComplex;
    }
    return found;
}

bool CPatternMatcher::regtry(std::size_t start) {
    m_startp.fill(-1);
    m_endp.fill(-1);
    m_nInput = start;
    if (regmatch(0)) {
        m_startp[0] = static_cast<std::ptrdiff_t>(start);
        m_endp[0] = static_cast<std::ptrdiff_t>(m_nInput);
        return true;
    }
    return false;
}

bool CPatternMatcher::budgetExceeded() {
    if (m_error != Error::None) {
        return true;
    }
    if (++m_nSteps > m_nMaxSteps) {
        m_error = Error::TooManySteps;
        return true;
    }
    return false;
}

// The choice nodes of the program: a BRANCH with a second alternative, STAR and
// PLUS. Each gets an index for the record of the positions already tried.
void CPatternMatcher::indexChoices() {
    m_choiceIndex.assign(m_program.size(), -1);
    m_nChoices = 0;
    for (std::size_t p = 0; p < m_program.size();) {
        const std::uint8_t code = op(p);
        const auto next = regnext(p);
        if (code == STAR || code == PLUS || (code == BRANCH && next && op(*next) == BRANCH)) {
            m_choiceIndex[p] = static_cast<std::int32_t>(m_nChoices++);
        }
        p += kHeader;
        if (code == ANYOF || code == ANYBUT || code == EXACTLY) {
            while (m_program[p] != 0) {
                ++p;
            }
            ++p;
        }
    }
}

// True the first time the choice node `node` is reached at the current
// position in this search. Whether the rest of the program matches from a node
// and a position depends on nothing else (groups never decide a match), and
// the first arrival was the one of higher priority: a second arrival can only
// fail again, so it fails at once. This keeps every search polynomial.
bool CPatternMatcher::firstVisit(std::size_t node) {
    if (m_visited.empty()) {
        return true;
    }
    const auto bit = static_cast<std::size_t>(m_choiceIndex[node]) * (m_subject.size() + 1) + m_nInput;
    std::uint64_t& word = m_visited[bit / 64];
    const std::uint64_t mask = std::uint64_t{1} << (bit % 64);
    if (word & mask) {
        return false;
    }
    word |= mask;
    return true;
}

void CPatternMatcher::setGroup(std::size_t slot, std::ptrdiff_t value) {
    auto& positions = slot <= kMaxGroups ? m_startp : m_endp;
    const std::size_t no = slot <= kMaxGroups ? slot : slot - kMaxGroups - 1;
    m_trail.push_back({static_cast<std::uint32_t>(slot), positions[no]});
    positions[no] = value;
}

void CPatternMatcher::undoGroups(std::size_t trailSize) {
    while (m_trail.size() > trailSize) {
        const TrailEntry entry = m_trail.back();
        m_trail.pop_back();
        auto& positions = entry.slot <= kMaxGroups ? m_startp : m_endp;
        positions[entry.slot <= kMaxGroups ? entry.slot : entry.slot - kMaxGroups - 1] = entry.old;
    }
}

// Matches the program from node `prog` at the current input position. The
// backtracking keeps its choice points (the alternatives still to try, the
// repetition counts still to try) on a stack of its own on the heap, so the
// depth of a search is bounded by memory, not by the thread's stack. A group
// takes the positions of its last pass on the path that matched: every OPEN
// and CLOSE overwrites them, and backing off restores what they were.
bool CPatternMatcher::regmatch(std::size_t prog) {
    m_choices.clear();
    m_trail.clear();
    std::optional<std::size_t> scan = prog;
    bool ok = true;
    for (;;) {
        if (!ok) {
            // Back off to the newest choice point that has something left.
            ok = backtrack(scan);
            if (!ok) {
                return false;
            }
            continue;
        }
        if (!scan || budgetExceeded()) {
            ok = false;
            if (m_error != Error::None) {
                return false;
            }
            continue;
        }
        const std::size_t node = *scan;
        std::optional<std::size_t> next = regnext(node);
        const std::uint8_t code = op(node);
        switch (code) {
            case BOL:
                ok = m_nInput == 0;
                break;
            case EOL:
                ok = m_nInput == m_subject.size();
                break;
            case ANY:
                ok = m_nInput < m_subject.size();
                m_nInput += ok ? 1 : 0;
                break;
            case EXACTLY: {
                const std::string_view text = literal(node);
                ok = m_subject.substr(m_nInput, text.size()) == text;
                m_nInput += ok ? text.size() : 0;
                break;
            }
            case ANYOF:
            case ANYBUT: {
                ok = m_nInput < m_subject.size() &&
                     (literal(node).find(m_subject[m_nInput]) != std::string_view::npos) == (code == ANYOF);
                m_nInput += ok ? 1 : 0;
                break;
            }
            case NOTHING:
            case BACK:
                break;
            case BRANCH:
                if (!next || op(*next) != BRANCH) {
                    next = operand(node);  // no choice: go on
                    break;
                }
                if (!firstVisit(node) || !pushChoice({Choice::Alternative, *next, m_nInput, 0, m_trail.size()})) {
                    ok = false;
                    break;
                }
                next = operand(node);
                break;
            case STAR:
            case PLUS: {
                if (!firstVisit(node)) {
                    ok = false;
                    break;
                }
                const std::size_t save = m_nInput;
                const std::size_t count = regrepeat(operand(node));
                if (m_error != Error::None) {
                    return false;
                }
                m_nInput = save;
                // The most repetitions first; the choice point holds the counts
                // still to try below it.
                if (!pushChoice({Choice::Repetition, node, save, count + 1, m_trail.size()}) || !backtrack(scan)) {
                    return false;
                }
                continue;
            }
            case END:
                m_choices.clear();
                m_trail.clear();
                return true;
            default:
                if (code > OPEN && code <= OPEN + kMaxGroups) {
                    setGroup(static_cast<std::size_t>(code - OPEN), static_cast<std::ptrdiff_t>(m_nInput));
                } else if (code > CLOSE && code <= CLOSE + kMaxGroups) {
                    setGroup(static_cast<std::size_t>(code - CLOSE) + kMaxGroups + 1,
                             static_cast<std::ptrdiff_t>(m_nInput));
                } else {
                    ok = false;  // not a node we emit
                }
                break;
        }
        scan = next;
    }
}

bool CPatternMatcher::pushChoice(const Choice& choice) {
    if (m_nMaxDepth > 0 && m_choices.size() >= static_cast<std::size_t>(m_nMaxDepth)) {
        m_error = Error::TooDeep;
        return false;
    }
    try {
        m_choices.push_back(choice);
    } catch (const std::bad_alloc&) {
        m_error = Error::TooDeep;
        return false;
    }
    return true;
}

// Resumes the newest choice point that has an alternative or a repetition
// count left: the input position, the groups and `scan` are set for it. False
// when none is left (or a bound was reached).
bool CPatternMatcher::backtrack(std::optional<std::size_t>& scan) {
    while (!m_choices.empty()) {
        if (m_error != Error::None || budgetExceeded()) {
            return false;
        }
        Choice& top = m_choices.back();
        undoGroups(top.trail);
        if (top.kind == Choice::Alternative) {
            const std::size_t alt = top.node;
            m_nInput = top.pos;
            const auto after = regnext(alt);
            if (after && op(*after) == BRANCH) {
                top.node = *after;
            } else {
                m_choices.pop_back();  // the last alternative needs no choice point
            }
            scan = operand(alt);
            return true;
        }
        // A repetition: the next smaller count. When a literal follows, counts
        // after which its first character does not come next are not tried.
        const std::size_t node = top.node;
        const auto next = regnext(node);
        const std::size_t min = op(node) == STAR ? 0 : 1;
        std::optional<char> nextChar;
        if (next && op(*next) == EXACTLY) {
            nextChar = literal(*next)[0];
        }
        bool found = false;
        while (top.count > min) {
            const std::size_t count = --top.count;
            const std::size_t at = top.pos + count;
            if (!nextChar || (at < m_subject.size() && m_subject[at] == *nextChar)) {
                m_nInput = at;
                found = true;
                break;
            }
        }
        if (!found) {
            m_choices.pop_back();
            continue;
        }
        if (top.count <= min) {
            m_choices.pop_back();
        }
        if (!next) {
            continue;
        }
        scan = *next;
        return true;
    }
    return false;
}

// How often the simple node at `p` matches from the current position; the
// position moves past them.
std::size_t CPatternMatcher::regrepeat(std::size_t p) {
    const std::string_view rest = m_subject.substr(m_nInput);
    std::size_t count = 0;
    switch (op(p)) {
        case ANY:
            count = rest.size();
            break;
        case EXACTLY: {
            const char c = literal(p)[0];
            while (count < rest.size() && rest[count] == c) {
                ++count;
            }
            break;
        }
        case ANYOF:
        case ANYBUT: {
            const std::string_view set = literal(p);
            const bool want = op(p) == ANYOF;
            while (count < rest.size() && (set.find(rest[count]) != std::string_view::npos) == want) {
                ++count;
            }
            break;
        }
        default:
            break;
    }
    m_nSteps += count;
    if (m_nSteps > m_nMaxSteps && m_error == Error::None) {
        m_error = Error::TooManySteps;
    }
    m_nInput += count;
    return count;
}

// ---- Results and replacement ----------------------------------------------

void CPatternMatcher::clearMatch() {
    m_bMatched = false;
    m_nMatchStart = -1;
    m_aGroupStart.fill(-1);
    m_aGroupEnd.fill(-1);
    m_strMatched.clear();
}

std::ptrdiff_t CPatternMatcher::GroupStart(int group) const {
    if (!m_bMatched || group < 0 || group > kMaxGroups || m_aGroupEnd[group] < 0) {
        return -1;
    }
    return m_aGroupStart[group];
}

std::ptrdiff_t CPatternMatcher::GroupEnd(int group) const {
    if (!m_bMatched || group < 0 || group > kMaxGroups || m_aGroupStart[group] < 0) {
        return -1;
    }
    return m_aGroupEnd[group];
}

std::optional<std::string_view> CPatternMatcher::Group(int group) const {
    const std::ptrdiff_t start = GroupStart(group);
    const std::ptrdiff_t end = GroupEnd(group);
    if (start < 0 || end < 0) {
        return std::nullopt;
    }
    if (end <= start) {
        return std::string_view();
    }
    return std::string_view(m_strMatched)
        .substr(static_cast<std::size_t>(start - m_nMatchStart), static_cast<std::size_t>(end - start));
}

std::string CPatternMatcher::BuildReplacement(std::string_view templateText) const {
    std::string out;
    if (!m_bMatched) {
        return out;
    }
    for (std::size_t i = 0; i < templateText.size(); ++i) {
        const char c = templateText[i];
        const char following = i + 1 < templateText.size() ? templateText[i + 1] : '\0';
        int group = -1;
        if (c == '&') {
            group = 0;
        } else if (c == '\\' && following >= '0' && following <= '9') {
            group = following - '0';
            ++i;
        }
        if (group >= 0) {
            if (auto text = Group(group)) {
                out += *text;
            }
        } else if (c == '\\' && (following == '\\' || following == '&')) {
            out += following;
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

bool CPatternMatcher::MatchAndReplace(std::string_view subject, std::string_view pattern, std::string& inOutText) {
    if (!Compile(pattern) || Search(subject) < 0) {
        inOutText.clear();
        return false;
    }
    inOutText = BuildReplacement(inOutText);
    return true;
}

std::string_view CPatternMatcher::ErrorText(Error error) {
    switch (error) {
        case Error::None:
            return "no error";
        case Error::NoPattern:
            return "no pattern";
        case Error::TooManyGroups:
            return "too many groups (at most 9)";
        case Error::UnmatchedParentheses:
            return "unmatched parentheses";
        case Error::JunkAtEnd:
            return "text after the end of the pattern";
        case Error::EmptyOperand:
            return "the operand of * or + can match the empty text";
        case Error::NestedRepetition:
            return "a repetition operator directly after another";
        case Error::RepetitionFollowsNothing:
            return "a repetition operator follows nothing";
        case Error::TrailingBackslash:
            return "the pattern ends in a single backslash";
        case Error::InvalidRange:
            return "a range whose end is below its start";
        case Error::UnmatchedBracket:
            return "unmatched [";
        case Error::NoSubject:
            return "no subject";
        case Error::TooDeep:
            return "too complex: the search needed more choice points than its limit or memory allows";
        case Error::TooManySteps:
            return "too complex: the search took more steps than its limit";
    }
    return "unknown error";
}

}  // namespace tarvik
