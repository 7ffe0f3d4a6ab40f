# Brimtile: turns what Claude Code hands its status line, or one of its hooks,
# into one feed post of the group "claude-code". Run as
#   jq -c --arg pasta <configuration folder> -f claude-code.jq
# with Claude Code's JSON on standard input. It never fails on a missing or
# odd member and never copies prompts, tool inputs or messages.

# The account id of a configuration folder: its last path component,
# lowercased (A-Z only), without a leading ".claude", ".claude-" or "claude",
# other characters than a-z 0-9 . _ @ - turned into "-", leading characters
# up to the first letter or digit dropped, at most 32 kept; "principal" when
# nothing is left.
def account_id:
  (if type == "string" then . else "" end)
  | sub("/+\\z"; "") | split("/") | (last // "")
  | ascii_downcase
  | sub("\\A\\.?claude-?"; "")
  | explode
  | map(if (. >= 97 and . <= 122) or (. >= 48 and . <= 57) or . == 46 or . == 95 or . == 64 or . == 45
        then . else 45 end)
  | (index([first(.[] | select((. >= 97 and . <= 122) or (. >= 48 and . <= 57)))]) // length) as $start
  | .[$start:] | .[:32] | implode
  | if . == "" then "principal" else . end;

# A member of an object; null for anything else.
def member($name): if type == "object" then .[$name] else null end;

# A finite number, or a number written as text; null otherwise.
def number_or_null:
  if type == "number" then .
  elif type == "string" then (tonumber? // null)
  else null end;

# A point in time as Unix seconds: a number (seconds, or milliseconds when
# it is that large), digits as text, or an ISO 8601 date with an optional
# fraction and zone; null otherwise.
def unix_seconds:
  if type == "number" then (if . > 100000000000 then . / 1000 else . end)
  elif type == "string" then
    (tonumber? // null) as $plain
    | if $plain != null then ($plain | unix_seconds)
      else
        (capture("\\A(?<d>[0-9]{4}-[0-9]{2}-[0-9]{2})[T ](?<t>[0-9]{2}:[0-9]{2}:[0-9]{2})(?<f>\\.[0-9]+)?(?<z>Z|[+-][0-9]{2}:?[0-9]{2})?\\z")? // null) as $m
        | if $m == null then null
          else
            ((($m.d + "T" + $m.t + "Z") | fromdateiso8601?) // null) as $base
            | if $base == null then null
              else
                (if ($m.z // "Z") == "Z" then 0
                 else ($m.z | sub(":"; "")) as $z
                   | (if $z[0:1] == "-" then -1 else 1 end)
                     * (($z[1:3] | tonumber) * 3600 + ($z[3:5] | tonumber) * 60)
                 end) as $offset
                | $base - $offset + (if $m.f == null then 0 else (("0" + $m.f) | tonumber) end)
              end
          end
      end
  else null end;

# A short text, or nothing when blank.
def short_text:
  if type == "string" and test("\\S") then .[0:60] else empty end;

# The last non-empty component of a path.
def folder_label:
  if type == "string" then (split("/") | map(select(length > 0)) | last // empty) else empty end;

# A percent item from one usage window of the status data.
def usage_item($item):
  . as $window
  | ($window | member("used_percentage") | number_or_null) as $value
  | if $value == null then empty
    else $item + {value: $value}
      + (($window | member("resets_at") | unix_seconds) as $until
         | if $until == null then {} else {until: $until} end)
    end;

def limit_items:
  [
    (member("rate_limits") | member("five_hour")
      | usage_item({id: "5h", kind: "percent", label: "Uso em 5h", short: "5h", icon: "hourglass_bottom"})),
    (member("rate_limits") | member("seven_day")
      | usage_item({id: "7d", kind: "percent", label: "Uso semanal", short: "Semana", icon: "calendar_month"})),
    (member("context_window")
      | usage_item({id: "contexto", kind: "percent", label: "Contexto", icon: "psychology"})),
    (member("model") | member("display_name") | short_text
      | {id: "sessao", kind: "text", label: "Sessão", icon: "terminal", lines: [.]})
  ];

# The session state each hooked event reports.
def event_states: {
  "SessionStart": "idle",
  "UserPromptSubmit": "working",
  "PreToolUse": "working",
  "PostToolUse": "working",
  "PostToolUseFailure": "working",
  "Stop": "done",
  "StopFailure": "done",
  "Notification": "waiting",
  "SessionEnd": "ended"
};

def state_ttl: {"idle": 3600, "working": 900, "waiting": 14400, "done": 3600, "ended": 60}[.];

def session_activity($state):
  (member("session_id")
    | if type == "string" and test("\\A[A-Za-z0-9_-]{1,64}\\z") then . else null end) as $id
  | if $id == null then {}
    else
      ([(member("session_name") | short_text), (member("session_title") | short_text),
        (member("cwd") | folder_label | short_text)] | first // null) as $shown
      | {activity: ({id: $id, state: $state, ttl: ($state | state_ttl), at: now}
                    + (if $shown == null then {} else {label: $shown} end))}
    end;

(if type == "object" then . else {} end) as $in
| ($in | member("hook_event_name")) as $event
| {
    source: ($pasta | account_id),
    group: {id: "claude-code", title: "Claude Code", icon: "smart_toy"}
  }
  + (if ($event | type) == "string" and (event_states | has($event))
     then {items: []} + ($in | session_activity(event_states[$event]))
     else {items: ($in | limit_items)}
     end)
