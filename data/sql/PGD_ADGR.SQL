* Adressgruppen
@CA=Adressgruppen
@RE=AG_NR
#AG_NR=Nummer,60
#AG_BEZ=Bezeichnung,220
SELECT AG_NR, AG_BEZ
FROM ADRESSGRUPPEN
ORDER BY AG_NR
