"""A phone's tasks app, as the CalDAV tests drive it: it writes to-dos the way
phone apps do (notes, an alarm, a parent, several categories, a DUE with a
time in a zone of its own and the zone's VTIMEZONE, a long summary with an
emoji), changes them as a user does on the phone, and reads them back from
the server, checking what it sees.

    caldav_phone.py URL COMMAND [ARGUMENTS]

setup                          makes the task list "tasks" unless it is there
add                            writes the to-dos below, due today
edit UID summary=TEXT          changes a to-do as the phone does (SEQUENCE one
                               higher, LAST-MODIFIED and DTSTAMP now)
expect UID NAME=VALUE ...      checks a to-do: status, summary, priority,
                               description, alarm (its TRIGGER), parent
                               (RELATED-TO), categories, due (its TZID and
                               time); exits 1 naming what differs
count N                        checks that the list holds N to-dos

Exits 0 when done, 1 when a check fails, 2 on wrong arguments.
"""

import datetime
import sys

import caldav
import icalendar

LIST = "tasks"
USER = "test"

BERLIN = """BEGIN:VTIMEZONE\r
TZID:Europe/Berlin\r
BEGIN:DAYLIGHT\r
TZOFFSETFROM:+0100\r
TZOFFSETTO:+0200\r
TZNAME:CEST\r
DTSTART:19810329T020000\r
RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r
END:DAYLIGHT\r
BEGIN:STANDARD\r
TZOFFSETFROM:+0200\r
TZOFFSETTO:+0100\r
TZNAME:CET\r
DTSTART:19961027T030000\r
RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r
END:STANDARD\r
END:VTIMEZONE\r
"""

# UID, summary, notes, categories, PRIORITY, the alarm's TRIGGER.
TODOS = [
    ("phone-bakery",
     "Buy \U0001F35E at the bakery on the corner of Elm Street and Oak Road before noon",
     "Rye, not wheat.\nAsk for the receipt and the loyalty card.",
     "Errand,Shopping", 2, "-PT30M"),
    ("phone-tiles", "Choose the tiles", "Grey ones, 30 by 60.\nTake the sample back.",
     "Home,Kitchen", 5, "-PT1H"),
    ("phone-paint", "Paint the hall", "Two coats; the ladder is in the shed.", "Home", 7,
     "-PT2H"),
]
PARENT = "phone-kitchen"


def stamp():
    return datetime.datetime.now(datetime.timezone.utc).strftime("%Y%m%dT%H%M%SZ")


def escaped(text):
    return (text.replace("\\", "\\\\").replace(";", "\\;").replace(",", "\\,")
            .replace("\n", "\\n"))


def todo_text(uid, summary, notes, categories, priority, trigger):
    today = datetime.date.today().strftime("%Y%m%d")
    now = stamp()
    lines = [
        "BEGIN:VCALENDAR", "VERSION:2.0", "PRODID:-//Phone//Tasks 12.4//EN", BERLIN.rstrip("\r\n"),
        "BEGIN:VTODO", "UID:" + uid, "DTSTAMP:" + now, "CREATED:" + now, "LAST-MODIFIED:" + now,
        "SEQUENCE:1", "SUMMARY:" + escaped(summary), "DESCRIPTION:" + escaped(notes),
        "CATEGORIES:" + categories, "PRIORITY:%d" % priority,
        "RELATED-TO;RELTYPE=PARENT:" + PARENT, "X-PHONE-COLOR:#ff8800",
        "DUE;TZID=Europe/Berlin:%sT093000" % today, "STATUS:NEEDS-ACTION",
        "BEGIN:VALARM", "ACTION:DISPLAY", "DESCRIPTION:" + escaped(summary[:20]),
        "TRIGGER:" + trigger, "END:VALARM", "END:VTODO", "END:VCALENDAR"]
    return "\r\n".join(lines) + "\r\n"


def task_list(url):
    principal = caldav.DAVClient(url, username=USER, password=USER).principal()
    for calendar in principal.calendars():
        if str(calendar.url).rstrip("/").endswith("/" + LIST):
            return calendar
    return None


def the_todo(calendar, uid):
    return calendar.todo_by_uid(uid)


def component(todo):
    for part in icalendar.Calendar.from_ical(todo.data).walk("VTODO"):
        return part
    raise SystemExit("no VTODO in " + todo.data)


def seen(part, name):
    if name == "status":
        return str(part.get("STATUS", ""))
    if name == "summary":
        return str(part.get("SUMMARY", ""))
    if name == "priority":
        return str(part.get("PRIORITY", ""))
    if name == "description":
        return str(part.get("DESCRIPTION", ""))
    if name == "alarm":
        alarms = part.walk("VALARM")
        return alarms[0].get("TRIGGER").to_ical().decode() if alarms else ""
    if name == "parent":
        return str(part.get("RELATED-TO", ""))
    if name == "categories":
        values = part.get("CATEGORIES")
        if values is None:
            return ""
        values = values if isinstance(values, list) else [values]
        return ",".join(",".join(str(c) for c in v.cats) for v in values)
    if name == "due":
        due = part.get("DUE")
        return "%s %s" % (due.params.get("TZID", ""), due.dt.strftime("%H:%M")) if due else ""
    raise SystemExit("unknown name " + name)


def expect(calendar, uid, checks):
    part = component(the_todo(calendar, uid))
    wrong = []
    for check in checks:
        name, _, want = check.partition("=")
        got = seen(part, name)
        if got != want:
            wrong.append("%s: %s is %r, not %r" % (uid, name, got, want))
    for line in wrong:
        print(line)
    return 1 if wrong else 0


def edit(calendar, uid, changes):
    todo = the_todo(calendar, uid)
    whole = icalendar.Calendar.from_ical(todo.data)
    for part in whole.walk("VTODO"):
        for change in changes:
            name, _, value = change.partition("=")
            if name != "summary":
                raise SystemExit("the phone changes only summaries here, not " + name)
            part["SUMMARY"] = icalendar.vText(value)
        part["SEQUENCE"] = int(part.get("SEQUENCE", 0)) + 1
        for name in ("LAST-MODIFIED", "DTSTAMP"):
            del part[name]
            part.add(name, datetime.datetime.now(datetime.timezone.utc))
    todo.data = whole.to_ical().decode()
    todo.save()
    return 0


def main(argv):
    if len(argv) < 3:
        print(__doc__)
        return 2
    url, command, arguments = argv[1], argv[2], argv[3:]
    if command == "setup":
        if task_list(url) is None:
            principal = caldav.DAVClient(url, username=USER, password=USER).principal()
            principal.make_calendar(name=LIST, cal_id=LIST,
                                    supported_calendar_component_set=["VTODO"])
        return 0
    calendar = task_list(url)
    if calendar is None:
        print("no task list " + LIST + " at " + url)
        return 1
    if command == "add":
        for todo in TODOS:
            calendar.save_todo(todo_text(*todo))
        return 0
    if command == "edit" and len(arguments) >= 2:
        return edit(calendar, arguments[0], arguments[1:])
    if command == "expect" and len(arguments) >= 2:
        return expect(calendar, arguments[0], arguments[1:])
    if command == "count" and len(arguments) == 1:
        count = len(calendar.todos(include_completed=True))
        if count != int(arguments[0]):
            print("the list holds %d to-dos, not %s" % (count, arguments[0]))
            return 1
        return 0
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
