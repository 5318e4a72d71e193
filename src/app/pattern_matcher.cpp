// The pattern matcher: a pattern is compiled in two passes (size, then emit)
// into a program of nodes, each an opcode, a relative link to the next node and
// an operand; a search walks the program by recursive greedy backtracking.
#include "app/pattern_matcher.h"

#include <algorithm>
#include <cstring>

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
    while (peek() == '|') {
        ++m_nParse;
        br = regbranch(branchFlags);
        regtail(ret, br);  // BRANCH -> BRANCH
        if (!(branchFlags & HASWIDTH)) {
            flags &= ~HASWIDTH;
        }
        flags |= branchFlags & SPSTART;
    }

    // The closing node, and every branch's tail hooked to it.
    const std::size_t ender = regnode(static_cast<std::uint8_t>(paren ? CLOSE + parno : END));
    regtail(ret, ender);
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
    return found;
}

bool CPatternMatcher::regtry(std::size_t start) {
    m_startp.fill(-1);
    m_endp.fill(-1);
    m_nInput = start;
    if (regmatch(0, 0)) {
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

// Matches the program from node `prog` at the current input position. Simple
// continuations run in the loop; a choice (alternatives, a repetition count, a
// group's position) recurses, one level deeper each time.
bool CPatternMatcher::regmatch(std::size_t prog, int depth) {
    if (depth > m_nMaxDepth) {
        if (m_error == Error::None) {
            m_error = Error::TooDeep;
        }
        return false;
    }
    std::optional<std::size_t> scan = prog;
    while (scan) {
        if (budgetExceeded()) {
            return false;
        }
        const std::size_t node = *scan;
        std::optional<std::size_t> next = regnext(node);
        const std::uint8_t code = op(node);
        switch (code) {
            case BOL:
                if (m_nInput != 0) {
                    return false;
                }
                break;
            case EOL:
                if (m_nInput != m_subject.size()) {
                    return false;
                }
                break;
            case ANY:
                if (m_nInput >= m_subject.size()) {
                    return false;
                }
                ++m_nInput;
                break;
            case EXACTLY: {
                const std::string_view text = literal(node);
                if (m_subject.substr(m_nInput, text.size()) != text) {
                    return false;
                }
                m_nInput += text.size();
                break;
            }
            case ANYOF:
            case ANYBUT: {
                if (m_nInput >= m_subject.size()) {
                    return false;
                }
                const bool inSet = literal(node).find(m_subject[m_nInput]) != std::string_view::npos;
                if (inSet != (code == ANYOF)) {
                    return false;
                }
                ++m_nInput;
                break;
            }
            case NOTHING:
            case BACK:
                break;
            case BRANCH: {
                if (!next || op(*next) != BRANCH) {
                    next = operand(node);  // no choice: go on without recursing
                    break;
                }
                std::optional<std::size_t> alt = node;
                while (alt && op(*alt) == BRANCH) {
                    const std::size_t save = m_nInput;
                    if (regmatch(operand(*alt), depth + 1)) {
                        return true;
                    }
                    if (m_error != Error::None) {
                        return false;
                    }
                    m_nInput = save;
                    alt = regnext(*alt);
                }
                return false;
            }
            case STAR:
            case PLUS: {
                // Greedy: the most repetitions first, then fewer. When a literal
                // follows, counts after which its first character does not come next
                // are not tried.
                std::optional<char> nextChar;
                if (next && op(*next) == EXACTLY) {
                    nextChar = literal(*next)[0];
                }
                const std::size_t min = code == STAR ? 0 : 1;
                const std::size_t save = m_nInput;
                std::size_t count = regrepeat(operand(node));
                if (m_error != Error::None) {
                    return false;
                }
                for (;;) {
                    if (count < min) {
                        return false;
                    }
                    m_nInput = save + count;
                    if (!nextChar || (m_nInput < m_subject.size() && m_subject[m_nInput] == *nextChar)) {
                        if (next && regmatch(*next, depth + 1)) {
                            return true;
                        }
                        if (m_error != Error::None) {
                            return false;
                        }
                    }
                    if (count == 0) {
                        return false;
                    }
                    --count;
                }
            }
            case END:
                return true;
            default:
                if (code > OPEN && code <= OPEN + kMaxGroups) {
                    // The group's start is kept only when the rest matched and no
                    // later pass of the same group has set it already.
                    const int no = code - OPEN;
                    const std::size_t save = m_nInput;
                    if (next && regmatch(*next, depth + 1)) {
                        if (m_startp[no] < 0) {
                            m_startp[no] = static_cast<std::ptrdiff_t>(save);
                        }
                        return true;
                    }
                    return false;
                }
                if (code > CLOSE && code <= CLOSE + kMaxGroups) {
                    const int no = code - CLOSE;
                    const std::size_t save = m_nInput;
                    if (next && regmatch(*next, depth + 1)) {
                        if (m_endp[no] < 0) {
                            m_endp[no] = static_cast<std::ptrdiff_t>(save);
                        }
                        return true;
                    }
                    return false;
                }
                return false;  // not a node we emit
        }
        scan = next;
    }
    return false;  // the program ended without END: not a program we emit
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
            return "the search went deeper than its limit";
        case Error::TooManySteps:
            return "the search took more steps than its limit";
    }
    return "unknown error";
}

}  // namespace tarvik
