-- The demo's sample library: a few weeks of someone's dictations, stamped
-- relative to the moment the library is made, so that "the last two days"
-- always finds something. Run after tests/fixtures/schema.sql, the app's schema.

-- days_ago may carry a fraction (0.25 is six hours ago); rows are inserted
-- oldest first, so that seq grows with time as in the desktop app.
CREATE TEMP TABLE sample (
  id TEXT, days_ago REAL, final_text TEXT, raw_text TEXT, app_name TEXT, duration REAL,
  status TEXT
);

INSERT INTO sample VALUES
  ('3F8A21C0', 27.6, 'Reminder: renew the passport before the trip to Tokyo in spring.',
   'reminder renew the passport before the trip to tokyo in spring', 'Notes', 4.2, 'done'),
  ('5B02D9E4', 26.3, 'Dear Ms. Keller, thank you for the quick reply. Thursday at 10 works for me.',
   'dear miss keller thank you for the quick reply thursday at ten works for me', 'Mail', 7.9, 'done'),
  ('7C11E0A9', 24.9, 'Pick up the naïve art catalogue from the gallery on Bahnhofstrasse.',
   'pick up the naive art catalogue from the gallery on bahnhofstrasse', 'Notes', 5.1, 'done'),
  ('9D4F3B72', 23.2, 'Standup: the Kubernetes migration is blocked on the new load balancer.',
   'standup uh the kubernetes migration is blocked on the new load balancer', 'Slack', 6.3, 'done'),
  ('A0E57C18', 21.8, 'Grocery list: oat milk, lemons, rye bread and two avocados.',
   'grocery list oat milk lemons rye bread and two avocados', 'Reminders', 4.8, 'done'),
  ('B3C86D05', 20.4, 'The deployment of version 2.3 went fine; no rollback needed.',
   'the deployment of version two point three went fine no rollback needed', 'Slack', 5.5, 'done'),
  ('C47A9E31', 19.7, 'Idea for the blog: why I stopped taking notes by hand.', NULL, 'Notes', 3.9,
   'done'),
  ('D5B1F2A6', 18.5, 'Call the dentist to move the appointment to next week.',
   'call the dentist to move the appointment to next week', NULL, 3.0, 'done'),
  ('E6C20437', 17.1, 'Flight to Zürich lands at 9:40; the train to the hotel takes 12 minutes.',
   'flight to zurich lands at nine forty the train to the hotel takes twelve minutes', 'Mail', 8.4,
   'done'),
  ('F7D3158C', 16.6, 'Meeting with the team in Zürich: café at the station, 8:30.',
   'meeting with the team in zürich café at the station eight thirty', 'Calendar', 4.6, 'done'),
  ('08E426BD', 15.2, 'Um, so, the, the quarterly report needs the new numbers.',
   'um so the the quarterly report needs the new numbers', 'Word', 4.1, 'failed'),
  ('19F537CE', 14.9, 'The quarterly report needs the new revenue numbers by Friday.',
   'um so the the quarterly report needs the new uh revenue numbers by friday', 'Word', 6.0, 'done'),
  ('2A0648DF', 13.4, 'Happy birthday, Lena! 🎉 Hope the day is as lovely as you are.',
   'happy birthday lena hope the day is as lovely as you are', 'Messages', 3.7, 'done'),
  ('3B1759E0', 12.2, 'Book a table for four at the ramen place near Shibuya, 東京.',
   'book a table for four at the ramen place near shibuya tokyo', 'Notes', 4.4, 'done'),
  ('4C286AF1', 11.6, 'git commit: fix the flaky upload test on slow networks',
   'git commit fix the flaky upload test on slow networks', 'Terminal', 3.3, 'done'),
  ('5D397B02', 10.3, 'Résumé updated with the new role; send it to Marc before Monday.',
   'resume updated with the new role send it to mark before monday', 'Mail', 5.0, 'done'),
  ('6E4A8C13', 9.5, 'Water the plants and feed the cat while the neighbours are away.',
   'water the plants and feed the cat while the neighbours are away', NULL, 3.6, 'done'),
  ('7F5B9D24', 8.8, 'Podcast idea: interview someone who dictates all their code.',
   'podcast idea interview someone who dictates all their code', 'Notes', 3.2, 'done'),
  ('806CAE35', 7.4, 'Standup: the load balancer is in; the Kubernetes migration can go on.',
   'standup the load balancer is in the kubernetes migration can go on', 'Slack', 5.2, 'done'),
  ('917DBF46', 6.7, 'Ask Sofia whether the naïve Bayes baseline still beats the new model.',
   'ask sofia whether the naive bayes baseline still beats the new model', 'Slack', 4.9, 'done'),
  ('A28EC057', 5.9, 'Ticket: the export button does nothing in Safari.',
   'ticket the export button does nothing in safari', 'Linear', 3.0, 'done'),
  ('B39FD168', 5.1, 'Remind me to cancel the gym membership before the 1st.',
   'remind me to cancel the gym membership before the first', 'Reminders', 3.5, 'done'),
  ('C4A0E279', 4.4, 'Hi Tom, the café on Rue Cler is closed on Mondays — let''s meet on Tuesday instead.',
   'hi tom the cafe on rue cler is closed on mondays lets meet on tuesday instead', 'Mail', 7.2,
   'done'),
  ('D5B1F38A', 3.8, 'Draft for the release notes: faster search, fewer crashes.', NULL, 'Notes',
   2.8, 'done'),
  ('E6C2049B', 3.2, 'The flight from Tokyo is delayed by two hours.',
   'the flight from tokyo is delayed by two hours', 'Messages', 3.1, 'done'),
  ('F7D315AC', 2.6, 'Kubernetes upgrade postponed until after the release.',
   'cooper netties upgrade postponed until after the release', 'Slack', 3.4, 'done'),
  ('08E426BE', 1.9, 'Thanks for the lovely dinner! The tiramisu was 👌',
   'thanks for the lovely dinner the tiramisu was', 'Messages', 2.9, 'done'),
  ('19F537CF', 1.3, 'Buy a gift for Lena: the new book by Haruki Murakami.',
   'buy a gift for lena the new book by haruki murakami', 'Reminders', 3.3, 'done'),
  ('2A0648E0', 0.9, 'Deployment checklist: migrate the database, then flip the feature flag.',
   'deployment checklist uh migrate the database then flip the feature flag', 'Notes', 5.6, 'done'),
  ('3B1759F1', 0.6, 'Tell the landlord the heating in the bathroom is broken again.',
   'tell the landlord the heating in the bathroom is broken again', 'Mail', 3.8, 'done'),
  ('4C286B02', 0.35, 'Note to self: the café naïvely assumed we wanted oat milk.',
   'note to self the cafe naively assumed we wanted oat milk', 'Notes', 3.9, 'done'),
  ('5D397C13', 0.2, 'Ship the search fix today and tell support in Zürich.',
   'ship the uh search fix today and tell support in zurich', 'Slack', 3.4, 'done'),
  ('6E4A8D24', 0.1, 'Okay so the meeting about', 'okay so the meeting about', 'Zoom', 1.4,
   'transcribing'),
  ('7F5B9E35', 0.05, NULL, NULL, 'Notes', 0.0, 'recording');

INSERT INTO dictations (id, created_at, final_text, raw_text, app_name, duration, status)
SELECT id, CAST(strftime('%s', 'now') AS REAL) - days_ago * 86400 + 0.25, final_text, raw_text,
       app_name, duration, status
FROM sample
ORDER BY days_ago DESC;

DROP TABLE sample;

INSERT INTO dictionary_terms (term, replacement) VALUES
  ('cooper netties', 'Kubernetes'),
  ('Kubernetes', NULL),
  ('Zürich', NULL),
  ('Parlino', NULL),
  ('Shibuya', NULL),
  ('gonna', 'going to'),
  ('Murakami', NULL),
  ('LGTM', 'looks good to me'),
  ('um', '');
